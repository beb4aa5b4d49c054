/*
 * Appends each received piece to one byte buffer and copies it out as text on request.
 */
#include "engine/web/DownloadHandlerBuffer.h"

namespace engine {

void DownloadHandlerBuffer::expectLength(std::uint64_t length) {
    if (data_.empty()) data_.reserve(static_cast<size_t>(length));
}

void DownloadHandlerBuffer::receive(std::span<const uint8_t> bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

std::string DownloadHandlerBuffer::text() const {
    // The explicit size keeps zero bytes inside the body.
    return {reinterpret_cast<const char*>(data_.data()), data_.size()};
}

}  // namespace engine
