/*
 * Lends out strings so that their storage is used again: acquire takes the one released last,
 * release hands it back, and one mutex guards the shared list.
 */
#include "script/StringBuilderPool.h"

namespace city {

std::mutex& StringBuilderPool::mutex() {
    static std::mutex instance;
    return instance;
}

std::vector<std::string>& StringBuilderPool::buffers() {
    static std::vector<std::string> instance;
    return instance;
}

std::string StringBuilderPool::acquire() {
    {
        std::lock_guard lock(mutex());
        if (!buffers().empty()) {
            std::string buffer = std::move(buffers().back());
            buffers().pop_back();
            buffer.clear();
            return buffer;
        }
    }
    // The new allocation happens after the lock is released, so other threads do not wait for it.
    std::string buffer;
    buffer.reserve(kInitialCapacity);
    return buffer;
}

void StringBuilderPool::release(std::string buffer) {
    std::lock_guard lock(mutex());
    // With 8 buffers already kept, a ninth is simply freed, which bounds the pool after a burst.
    if (buffers().size() < kMaxPooled) buffers().push_back(std::move(buffer));
}

std::size_t StringBuilderPool::pooled() {
    std::lock_guard lock(mutex());
    return buffers().size();
}

}  // namespace city
