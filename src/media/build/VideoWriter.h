#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

namespace city {

// Writes Matroska files of MPEG-4 pictures with a mono 16-bit PCM track at
// 48 kHz beside them, for the videos our tests, benchmarks and demo play.
class VideoWriter {
public:
    static constexpr int kSoundRate = 48000;

    struct Settings {
        int width = 64;
        int height = 48;
        int fps = 24;
        int frames = 24;
        int gop = 6;
        int64_t bitRate = 2'000'000;
    };
    // Fills picture `index` as packed RGB24 rows (width * height * 3 bytes).
    using Picture = std::function<void(int index, std::span<uint8_t> rgb)>;
    // The sound's sample in [-1, 1] at a time in seconds.
    using Sound = std::function<float(double seconds)>;

    // The error text when the file cannot be written; empty when it was.
    static std::string write(const std::filesystem::path& file, const Settings& settings,
                             const Picture& picture, const Sound& sound);
};

}  // namespace city
