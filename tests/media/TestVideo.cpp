/*
 * Makes the small videos that the media tests play, handing the writer one callback that paints a
 * picture and one that gives the tone at a time in seconds.
 */
#include "TestVideo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "media/build/VideoWriter.h"

namespace city::test {

std::string writeTestVideo(const std::filesystem::path& file, const std::vector<Rgb>& colours,
                           int fps, int width, int height) {
    VideoWriter::Settings settings;
    settings.width = width;
    settings.height = height;
    settings.fps = fps;
    // One picture per colour, so 24 colours at 24 fps last one second.
    settings.frames = static_cast<int>(colours.size());
    return VideoWriter::write(
        file, settings,
        [&colours](int index, std::span<uint8_t> rgb) {
            for (size_t p = 0; p < rgb.size(); p += 3)
                std::copy(colours[index].begin(), colours[index].end(), rgb.begin() + p);
        },
        [](double t) {
            return 8000.0f / 32767.0f *
                   static_cast<float>(std::sin(2 * std::numbers::pi * 440 * t));
        });
}

}  // namespace city::test
