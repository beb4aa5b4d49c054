#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace city::demo {

using Bytes = std::vector<std::uint8_t>;

// One frame as the game server sends it (12-byte big-endian header).
struct ReplyFrame {
    int eventType = 0;
    int callId = 0;
    std::uint8_t flag = 0;
    // Non-zero: the payload is gzipped and this value goes in the compressed byte.
    std::uint8_t compressed = 0;
    Bytes payload;
    // Writes this instead of the payload's length (for refused-length cases).
    std::optional<std::int32_t> lengthField;
};

// One request as a client sends it (20-byte big-endian header).
struct Request {
    std::int32_t length = 0;
    std::uint8_t flag = 0;
    std::uint8_t compressed = 0;
    std::int16_t eventType = 0;
    std::int32_t callId = 0;
    std::int64_t timestamp = 0;
    Bytes payload;  // as sent (still gzipped when flagged)
};

Bytes encodeReply(const ReplyFrame& frame);
// Second transport: 16-bit little-endian length, then the payload.
Bytes encodeShortFrame(const Bytes& payload);
// A second-transport message: its 16-bit little-endian code, then the body.
Bytes shortMessage(std::uint16_t code, std::string_view body);

// The client's own frame limit: a larger request, or a body that inflates past
// it, ends the connection instead of growing the server without bound.
inline constexpr std::size_t kMaxRequestBytes = std::size_t(64) << 20;

Bytes bytesOf(std::string_view text);
Bytes gzip(const Bytes& data);
// Throws past kMaxRequestBytes of output or on a broken stream.
Bytes gunzip(const Bytes& data);

// Cuts whole client requests from a growing buffer (removing them from it).
std::vector<Request> takeRequests(Bytes& buffer);
// Cuts whole 16-bit-length frames (payloads only).
std::vector<Bytes> takeShortFrames(Bytes& buffer);

}  // namespace city::demo
