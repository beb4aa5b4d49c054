/*
 * Turns a frame length that payloadLength refused into a FrameError, wording negative and
 * oversized lengths differently.
 */
#include "net/ServerFrame.h"

#include <fmt/format.h>

namespace Mina {

void ServerFrame::refuseLength(std::int32_t length) {
    if (length < 0) throw FrameError(fmt::format("negative frame length {}", length));
    throw FrameError(fmt::format("frame length {} exceeds {} bytes", length, kMaxPayload));
}

}  // namespace Mina
