#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/assets/PixelBuffer.h"

namespace city {

// Picture buffers kept between videos and between decoders. A buffer that is
// freed and allocated again comes back as fresh pages the kernel has to fault
// in and zero, which costs a decoder on its own thread more than converting
// the picture does; kept ones are warm.
class PictureBufferPool {
public:
    // The most buffers kept, and the most bytes they may hold together.
    static constexpr size_t kKept = 8;
    static constexpr size_t kKeptBytes = size_t{64} << 20;

    static PictureBufferPool& instance();

    // A kept buffer of `size` bytes (its old contents), or a new zeroed one.
    engine::PixelBuffer take(size_t size);
    // Keeps `pixels` for a later take; the oldest kept ones go past the limits.
    void give(engine::PixelBuffer pixels);
    size_t kept() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<engine::PixelBuffer> kept_;  // oldest first
    size_t keptBytes_ = 0;
};

}  // namespace city
