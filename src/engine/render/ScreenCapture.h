#pragma once

#include <filesystem>
#include <string>

namespace engine {

class RenderSystem;

// Writes what the render system last drew on the screen as a PNG file.
class ScreenCapture {
public:
    // False, with `error` set, when the image is empty or the file cannot be written.
    static bool writePng(RenderSystem& render, const std::filesystem::path& file,
                         std::string* error = nullptr);
};

}  // namespace engine
