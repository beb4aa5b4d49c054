/*
 * Plain values passed from Fps::gather to Fps::format, with defaults for what was not gathered.
 */
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec3.hpp>

namespace city {

// What the diagnostics overlay shows, gathered once per frame.
struct ProfileFacts {
    float dpi = 0.0f;
    // Fps::gather leaves this text as it is, so the overlay prints the default.
    std::string graphicsDeviceType = "Software";
    std::string graphicsDeviceName = "cityclient rasterizer";
    int width = 0;
    int height = 0;
    int textureLimit = 0;
    int antiAliasing = 0;
    std::string anisotropicFiltering = "Disable";
    std::string colorSpace = "Gamma";
    std::string ambientSource = "Flat";
    float fps = 0.0f;
    glm::vec3 position{0.0f};
    // In bytes, as are the sizes below; Fps::format shifts them down to KB.
    std::uint64_t reservedMemory = 0;
    std::uint64_t allocatedMemory = 0;
    std::uint64_t unusedReservedMemory = 0;
    std::uint64_t scriptHeapSize = 0;
    std::uint64_t scriptUsedSize = 0;
};

}  // namespace city
