/*
 * Owns one block of bytes together with the function that frees it. Blocks made here come from
 * malloc and go back through free, while adopted ones keep their own release; moving passes block
 * and function on together and leaves the source empty.
 */
#include "engine/assets/PixelBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace engine {
namespace {

uint8_t* allocate(size_t size) {
    if (size == 0) return nullptr;
    auto* data = static_cast<uint8_t*>(std::malloc(size));
    if (!data) throw std::bad_alloc();
    return data;
}

}  // namespace

PixelBuffer::PixelBuffer(size_t size, uint8_t fill)
    : data_(allocate(size)), size_(size), release_(std::free) {
    if (size_) std::memset(data_, fill, size_);
}

PixelBuffer PixelBuffer::adopt(uint8_t* data, size_t size, Release release) {
    PixelBuffer buffer;
    buffer.data_ = data;
    // Null data gets size 0, so code that checks the size never touches the pointer.
    buffer.size_ = data ? size : 0;
    buffer.release_ = release;
    return buffer;
}

PixelBuffer::PixelBuffer(const PixelBuffer& other)
    : data_(allocate(other.size_)), size_(other.size_), release_(std::free) {
    if (size_) std::memcpy(data_, other.data_, size_);
}

PixelBuffer& PixelBuffer::operator=(const PixelBuffer& other) {
    // The copy is made in full before the old block is released, so a failed allocation leaves
    // this buffer unchanged.
    if (this != &other) *this = PixelBuffer(other);
    return *this;
}

PixelBuffer::PixelBuffer(PixelBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      release_(std::exchange(other.release_, nullptr)) {}

PixelBuffer& PixelBuffer::operator=(PixelBuffer&& other) noexcept {
    if (this != &other) {
        reset();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        release_ = std::exchange(other.release_, nullptr);
    }
    return *this;
}

PixelBuffer::~PixelBuffer() {
    reset();
}

void PixelBuffer::reset() {
    if (data_ && release_) release_(data_);
    data_ = nullptr;
    size_ = 0;
    release_ = nullptr;
}

// Always moves to a new zero-filled block, even when shrinking, so earlier pointers into the
// buffer become invalid. Going from 4 bytes to 6 copies 4 and leaves 2 zero.
void PixelBuffer::resize(size_t size) {
    PixelBuffer bigger(size);
    if (size_ && size) std::memcpy(bigger.data_, data_, size < size_ ? size : size_);
    *this = std::move(bigger);
}

bool PixelBuffer::operator==(const PixelBuffer& other) const {
    return size_ == other.size_ && (size_ == 0 || std::memcmp(data_, other.data_, size_) == 0);
}

}  // namespace engine
