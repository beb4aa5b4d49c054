#include "net/ServerFrame.h"

#include <fmt/format.h>

namespace Mina {

std::size_t ServerFrame::payloadLength(const std::uint8_t* header) {
    auto length = static_cast<std::int32_t>(readBE32(header));
    if (length < 0) throw FrameError(fmt::format("negative frame length {}", length));
    if (length > kMaxPayload)
        throw FrameError(fmt::format("frame length {} exceeds {} bytes", length, kMaxPayload));
    return static_cast<std::size_t>(length);
}

}  // namespace Mina
