#include "engine/web/DownloadHandlerBuffer.h"

namespace engine {

void DownloadHandlerBuffer::receive(std::span<const uint8_t> bytes) {
    data_.insert(data_.end(), bytes.begin(), bytes.end());
}

std::string DownloadHandlerBuffer::text() const {
    return {reinterpret_cast<const char*>(data_.data()), data_.size()};
}

}  // namespace engine
