#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace city {

// One decoded picture: RGBA rows top to bottom, shown from `seconds` on.
struct VideoFrame {
    double seconds = 0.0;
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
};

// Decodes a video file's picture stream on a thread of its own, keeping at
// most kBufferedFrames converted frames ahead of the reader. A file that
// cannot be opened, has no picture stream, or stops short of its recorded
// length ends as failed with the reason.
class VideoDecoder {
public:
    static constexpr size_t kBufferedFrames = 4;
    enum class State { Opening, Decoding, Ended, Failed };

    explicit VideoDecoder(std::string file);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    State state() const;
    std::string error() const;
    // Frames waiting, oldest first.
    size_t buffered() const;
    // The oldest frame's start, when one waits.
    std::optional<double> nextSeconds() const;
    // Takes the oldest frame (none when nothing waits).
    std::optional<VideoFrame> pop();
    // Blocks until `count` frames wait (at most kBufferedFrames) or decoding
    // has ended or failed.
    void waitForFrames(size_t count = 1) const;
    // The most frames that ever waited at once.
    size_t mostBuffered() const;

private:
    void run();
    void decode();
    void fail(std::string why);
    // Waits for room; false when asked to stop.
    bool push(VideoFrame frame);

    const std::string file_;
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
