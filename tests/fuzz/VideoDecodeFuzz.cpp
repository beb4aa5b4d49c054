// Any bytes offered as a video (a package's clip, a download): the decoder
// the player uses gives pictures within its size limits, each holding exactly
// the pixels it reports, and ends or fails with a reason. The sound is drained
// beside it as the mixer would, so a file that is mostly sound cannot stall.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "FuzzInput.h"
#include "media/VideoDecoder.h"

namespace {

// The decoder reads files, so each input goes to one of its own.
class InputFile {
public:
    InputFile(const std::uint8_t* data, std::size_t size) {
        const std::filesystem::path dir = std::filesystem::temp_directory_path();
        path_ = (dir / ("video_decode." + std::to_string(getpid()) + ".mkv")).string();
        std::FILE* out = std::fopen(path_.c_str(), "wb");
        if (!out) fuzz::fail("cannot write the input file");
        const bool written = std::fwrite(data, 1, size, out) == size;
        if (std::fclose(out) != 0 || !written) fuzz::fail("cannot write the input file");
    }
    ~InputFile() { std::remove(path_.c_str()); }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

void drainSound(engine::SoundStream& sound) {
    for (;;) {
        sound.waitForFrames(1);
        // A wait that ends with nothing to read ends on the close.
        if (sound.frames() == 0) return;
        sound.read(sound.frames(), 1.0f, {});
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using city::VideoDecoder;
    const InputFile file(data, size);
    VideoDecoder decoder(file.path(), true, 48000);
    std::thread mixer([&decoder] { drainSound(*decoder.sound()); });
    for (;;) {
        decoder.waitForFrames(1);
        if (auto frame = decoder.pop()) {
            fuzz::check(frame->width > 0 && frame->height > 0, "a picture without a size");
            fuzz::check(frame->width <= VideoDecoder::kMaxSide &&
                            frame->height <= VideoDecoder::kMaxSide &&
                            std::int64_t(frame->width) * frame->height <= VideoDecoder::kMaxPixels,
                        "a picture past the size limits");
            fuzz::check(frame->rgba.size() == std::size_t(frame->width) * frame->height * 4,
                        "pixels for another size than reported");
            decoder.recycle(std::move(frame->rgba));
            continue;
        }
        const VideoDecoder::State state = decoder.state();
        if (state == VideoDecoder::State::Failed) {
            fuzz::check(!decoder.error().empty(), "a failed video without a reason");
            break;
        }
        if (state == VideoDecoder::State::Ended && decoder.buffered() == 0) break;
    }
    mixer.join();
    return 0;
}
