#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace city::test {

using Rgb = std::array<uint8_t, 3>;

// Writes a Matroska file of MPEG-4 pictures, one solid colour each at `fps`,
// with a 440 Hz mono tone beside them; the error text when it cannot.
std::string writeTestVideo(const std::filesystem::path& file, const std::vector<Rgb>& colours,
                           int fps, int width = 64, int height = 48);

}  // namespace city::test
