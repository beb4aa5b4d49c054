#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/assets/PixelBuffer.h"
#include "engine/audio/SoundStream.h"

namespace city {

// One decoded picture: RGBA rows top to bottom, shown from `seconds` on.
struct VideoFrame {
    double seconds = 0.0;
    int width = 0;
    int height = 0;
    engine::PixelBuffer rgba;
};

// Decodes a video file's picture stream on a thread of its own, keeping at
// most kBufferedFrames converted frames ahead of the reader. A file that
// cannot be opened, has no picture stream, or stops short of its recorded
// length ends as failed with the reason, as does one in an unusual container,
// with more than a few streams or with pictures past the size limits.
class VideoDecoder {
public:
    static constexpr size_t kBufferedFrames = 4;
    // The largest picture a file may hold: 8192 on a side and no more than
    // 4096x4096 in all, so a file cannot make the decoder size huge buffers.
    static constexpr int kMaxSide = 8192;
    static constexpr int64_t kMaxPixels = int64_t(4096) * 4096;
    enum class State { Opening, Decoding, Ended, Failed };

    // Seconds of sound decoded ahead of the mixer at most.
    static constexpr size_t kBufferedSoundFrames = 48000;

    // With `withSound`, the file's sound (if any) is decoded into sound()
    // at `soundRate` Hz, stereo.
    VideoDecoder(std::string file, bool withSound = false, int soundRate = 48000);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    State state() const;
    std::string error() const;
    // Frames waiting, oldest first.
    size_t buffered() const;
    // The oldest frame's start, when one waits.
    std::optional<double> nextSeconds() const;
    // The oldest frame's width and height, when one waits.
    std::optional<std::pair<int, int>> nextSize() const;
    // Takes the oldest frame (none when nothing waits).
    std::optional<VideoFrame> pop();
    // Gives a taken frame's pixels back to be decoded into again, by this
    // decoder or a later one, so playing videos allocates no picture buffers
    // after the first few.
    void recycle(engine::PixelBuffer pixels);
    // Blocks until `count` frames wait (at most kBufferedFrames) or decoding
    // has ended or failed.
    void waitForFrames(size_t count = 1) const;
    // The decoded sound; empty when the file has none or it was not asked for.
    const std::shared_ptr<engine::SoundStream>& sound() const { return sound_; }
    bool hasSound() const;
    // The most frames that ever waited at once.
    size_t mostBuffered() const;

private:
    void run();
    void decode();
    void fail(std::string why);
    // Waits for room; false when asked to stop.
    bool push(VideoFrame frame);

    const std::string file_;
    const bool withSound_;
    const int soundRate_;
    std::shared_ptr<engine::SoundStream> sound_;
    bool hasSound_ = false;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    mutable std::condition_variable filled_;
    std::deque<VideoFrame> frames_;
    State state_ = State::Opening;
    std::string error_;
    size_t mostBuffered_ = 0;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace city
