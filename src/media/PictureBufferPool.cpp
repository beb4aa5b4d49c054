/*
 * Recycles pixel buffers by exact size: give() appends to a list, take() searches it from the
 * newest end, and one mutex guards the list and its byte total, which must change together.
 */
#include "media/PictureBufferPool.h"

#include <utility>

namespace city {

PictureBufferPool& PictureBufferPool::instance() {
    static PictureBufferPool pool;
    return pool;
}

engine::PixelBuffer PictureBufferPool::take(size_t size) {
    {
        std::lock_guard lock(mutex_);
        // The newest match: the one most likely still in the cache.
        for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
            if (it->size() != size) continue;
            engine::PixelBuffer buffer = std::move(*it);
            // base() of a reverse iterator points one past its element, so stepping on first makes
            // erase() hit the buffer just moved out.
            kept_.erase(std::next(it).base());
            keptBytes_ -= size;
            return buffer;
        }
    }
    return engine::PixelBuffer(size);
}

void PictureBufferPool::give(engine::PixelBuffer pixels) {
    if (pixels.empty() || pixels.size() > kKeptBytes) return;
    std::vector<engine::PixelBuffer> dropped;  // freed outside the lock
    std::lock_guard lock(mutex_);
    keptBytes_ += pixels.size();
    kept_.push_back(std::move(pixels));
    // The newest buffer fits alone, so it always stays: a seventh one of 10 MiB makes 70 MiB and
    // drops the oldest.
    while (kept_.size() > kKept || keptBytes_ > kKeptBytes) {
        keptBytes_ -= kept_.front().size();
        dropped.push_back(std::move(kept_.front()));
        kept_.erase(kept_.begin());
    }
}

size_t PictureBufferPool::kept() const {
    std::lock_guard lock(mutex_);
    return kept_.size();
}

void PictureBufferPool::clear() {
    std::vector<engine::PixelBuffer> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(kept_);
    keptBytes_ = 0;
}

}  // namespace city
