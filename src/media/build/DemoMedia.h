#pragma once

#include <filesystem>
#include <string>

namespace city {

// The demo package's sound and video, made here rather than shipped: looping
// music and a few effects as WAV clips in the bundle "demo/sound" (added to the
// folder's bundles.json), and a short intro video at media/intro.mkv.
class DemoMedia {
public:
    static constexpr const char* kSoundBundle = "demo/sound";
    static constexpr const char* kVideo = "media/intro.mkv";
    static constexpr int kVideoWidth = 320;
    static constexpr int kVideoHeight = 180;
    static constexpr int kVideoFrames = 48;

    // Writes into a copy of the demo's source folder; the error text, or empty.
    static std::string write(const std::filesystem::path& sourceFolder);
};

}  // namespace city
