#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

// Draws values from the front of a fuzzer's input; runs dry to zeros, so every
// input is a valid recipe.
class FuzzInput {
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return size_ == 0; }
    std::size_t remaining() const { return size_; }

    std::uint8_t byte() {
        if (size_ == 0) return 0;
        --size_;
        return *data_++;
    }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i)
            v = v << 8 | byte();
        return v;
    }
    // A value in [0, bound); 0 for a bound of 0.
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : u32() % bound; }
    bool flag() { return byte() & 1; }

    // Up to `max` bytes, the length taken from the input first.
    std::vector<std::uint8_t> bytes(std::size_t max) { return take(below(max + 1)); }
    std::string text(std::size_t max) {
        auto b = bytes(max);
        return {b.begin(), b.end()};
    }
    std::vector<std::uint8_t> rest() { return take(size_); }

private:
    std::vector<std::uint8_t> take(std::size_t n) {
        n = n < size_ ? n : size_;
        std::vector<std::uint8_t> out(data_, data_ + n);
        data_ += n;
        size_ -= n;
        return out;
    }

    const std::uint8_t* data_;
    std::size_t size_;
};

// Stops the run loudly: a broken invariant is a finding, like a crash.
[[noreturn]] void fail(const char* what);
inline void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

}  // namespace fuzz
