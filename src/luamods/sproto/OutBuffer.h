#pragma once

#include <cstddef>
#include <cstdint>

#include <lua.hpp>

namespace city::luamods::sproto {

// Output bytes of one encode call. Starts in caller-provided (stack) memory and grows into Lua
// userdata kept in a reserved stack slot, so a Lua error raised mid-encode leaks nothing and a
// nested encode from a metamethod gets its own buffer.
class OutBuffer {
public:
    OutBuffer(lua_State* L, int slot, uint8_t* initial, size_t capacity, size_t limit)
        : L_(L), slot_(slot), data_(initial), capacity_(capacity), limit_(limit) {}

    size_t size() const { return size_; }
    uint8_t* at(size_t offset) { return data_ + offset; }
    const char* chars() const { return reinterpret_cast<const char*>(data_); }

    // Grows by `n` bytes and returns the offset of the first one; false past the size limit.
    bool append(size_t n, size_t& offset) {
        if (capacity_ - size_ < n && !grow(n)) return false;
        offset = size_;
        size_ += n;
        return true;
    }
    void shrink(size_t n) { size_ -= n; }
    void truncate(size_t size) { size_ = size; }

private:
    bool grow(size_t n);

    lua_State* L_;
    int slot_;
    uint8_t* data_;
    size_t size_ = 0;
    size_t capacity_;
    size_t limit_;
};

}  // namespace city::luamods::sproto
