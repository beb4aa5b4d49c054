/*
 * A bounded queue between a side that writes stereo blocks, waiting for room, and one that takes
 * what is there without waiting. samples_ counts floats while capacity_ counts frames, hence the
 * factors of 2. One mutex guards the queue and the closed flag; room_ wakes writers and filled_
 * wakes waitForFrames.
 */
#include "engine/audio/SoundStream.h"

#include <algorithm>

namespace engine {

bool SoundStream::write(std::span<const float> stereo) {
    size_t at = 0;
    while (at < stereo.size()) {
        std::unique_lock lock(mutex_);
        room_.wait(lock, [this] { return closed_ || samples_.size() < capacity_ * 2; });
        if (closed_) return false;
        // A block larger than the room goes in parts: with capacity 100, 300 floats enter an empty
        // queue as 200, then the rest as reads free space.
        const size_t room = capacity_ * 2 - samples_.size();
        const size_t take = std::min(room, stereo.size() - at);
        samples_.insert(samples_.end(), stereo.begin() + at, stereo.begin() + at + take);
        at += take;
        lock.unlock();
        filled_.notify_all();
    }
    return true;
}

size_t SoundStream::read(size_t frames, float gain, std::span<float> stereo) {
    size_t got = 0;
    {
        std::lock_guard lock(mutex_);
        got = std::min(frames, samples_.size() / 2);
        if (!stereo.empty()) {
            for (size_t i = 0; i < got * 2; ++i)
                stereo[i] += samples_[i] * gain;
        }
        // Taken even when not mixed, so the writer keeps moving without output.
        samples_.erase(samples_.begin(), samples_.begin() + got * 2);
    }
    room_.notify_all();
    return got;
}

void SoundStream::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    room_.notify_all();
    filled_.notify_all();
}

void SoundStream::waitForFrames(size_t count) const {
    // More than the capacity never gathers, so the wait would end only on close.
    count = std::min(count, capacity_);
    std::unique_lock lock(mutex_);
    filled_.wait(lock, [&] { return closed_ || samples_.size() / 2 >= count; });
}

size_t SoundStream::frames() const {
    std::lock_guard lock(mutex_);
    return samples_.size() / 2;
}

}  // namespace engine
