#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <span>

namespace engine {

// Interleaved stereo frames at the output rate, written by a producer thread
// and read by a sound source as it mixes. Holds at most `capacity` frames: a
// writer waits for room, so a decoder runs only a little ahead of the sound.
class SoundStream {
public:
    explicit SoundStream(size_t capacity) : capacity_(capacity) {}

    // Waits for room; false (frames dropped) once the stream is closed.
    bool write(std::span<const float> stereo);
    // Adds up to `frames` frames times `gain` into `stereo` (or skips them
    // when it is empty); the frames read.
    size_t read(size_t frames, float gain, std::span<float> stereo);
    // Wakes and refuses writers from now on; what was written can still be read.
    void close();
    // Blocks until `count` frames (at most the capacity) wait or it is closed.
    void waitForFrames(size_t count) const;
    size_t frames() const;

private:
    const size_t capacity_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    mutable std::condition_variable filled_;
    std::deque<float> samples_;
    bool closed_ = false;
};

}  // namespace engine
