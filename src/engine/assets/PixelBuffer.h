#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// Bytes of decoded pixels. Can take over a decoder's own allocation, so a
// decoded picture is never copied on its way into a texture.
class PixelBuffer {
public:
    using Release = void (*)(void*);

    PixelBuffer() = default;
    explicit PixelBuffer(size_t size, uint8_t fill = 0);
    // Owns `data` from now on and frees it with `release`.
    static PixelBuffer adopt(uint8_t* data, size_t size, Release release);

    PixelBuffer(const PixelBuffer& other);
    PixelBuffer& operator=(const PixelBuffer& other);
    PixelBuffer(PixelBuffer&& other) noexcept;
    PixelBuffer& operator=(PixelBuffer&& other) noexcept;
    ~PixelBuffer();

    uint8_t* data() { return data_; }
    const uint8_t* data() const { return data_; }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    uint8_t& operator[](size_t i) { return data_[i]; }
    const uint8_t& operator[](size_t i) const { return data_[i]; }
    uint8_t* begin() { return data_; }
    uint8_t* end() { return data_ + size_; }
    const uint8_t* begin() const { return data_; }
    const uint8_t* end() const { return data_ + size_; }

    // New size; the first bytes are kept, new ones are zero.
    void resize(size_t size);
    bool operator==(const PixelBuffer& other) const;

private:
    void reset();

    uint8_t* data_ = nullptr;
    size_t size_ = 0;
    Release release_ = nullptr;
};

}  // namespace engine
