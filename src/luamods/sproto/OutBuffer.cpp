/*
 * Moves the bytes to larger Lua userdata, at least doubling up to the limit; pointers from at()
 * must be fetched again after any append that grows.
 */
#include "luamods/sproto/OutBuffer.h"

#include <cstring>

namespace city::luamods::sproto {

bool OutBuffer::grow(size_t n) {
    if (n > limit_ || size_ > limit_ - n) return false;
    size_t wanted = size_ + n;
    size_t capacity = capacity_ * 2;
    if (capacity < wanted) capacity = wanted;
    if (capacity > limit_) capacity = limit_;
    auto* bigger = static_cast<uint8_t*>(lua_newuserdata(L_, capacity));
    std::memcpy(bigger, data_, size_);
    lua_replace(L_, slot_);
    data_ = bigger;
    capacity_ = capacity;
    return true;
}

}  // namespace city::luamods::sproto
