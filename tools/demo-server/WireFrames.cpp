/*
 * Packs and unpacks the byte formats of two transports: big-endian frames with a fixed header, and
 * short frames with a little-endian length. The encode functions build one frame; the take
 * functions cut whole frames from the front of a receive buffer and leave an unfinished one for a
 * later call. takeRequests() hands payloads on as sent, so inflating them with gunzip() is up to
 * the caller.
 */
#include "WireFrames.h"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace city::demo {
namespace {

void putBE(Bytes& out, std::uint64_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

std::uint64_t getBE(const std::uint8_t* p, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = v << 8 | p[i];
    return v;
}

}  // namespace

// The length is that of the payload after gzip, unless lengthField replaces it; the payload still
// follows whole. Event 7, call 2 and the text hi give 00 00 00 02, 00, 00, 00 07, 00 00 00 02, 68
// 69.
Bytes encodeReply(const ReplyFrame& frame) {
    Bytes payload = frame.compressed ? gzip(frame.payload) : frame.payload;
    Bytes out;
    out.reserve(12 + payload.size());
    putBE(out, std::uint32_t(frame.lengthField.value_or(std::int32_t(payload.size()))), 4);
    out.push_back(frame.flag);
    out.push_back(frame.compressed);
    putBE(out, std::uint16_t(frame.eventType), 2);
    putBE(out, std::uint32_t(frame.callId), 4);
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

Bytes encodeShortFrame(const Bytes& payload) {
    // Two bytes cannot hold a larger length. The low byte goes first, so 300 bytes give 2C 01.
    if (payload.size() > 0xFFFF) throw std::length_error("short frame over 65535 bytes");
    Bytes out(2 + payload.size());
    out[0] = std::uint8_t(payload.size());
    out[1] = std::uint8_t(payload.size() >> 8);
    std::copy(payload.begin(), payload.end(), out.begin() + 2);
    return out;
}

Bytes shortMessage(std::uint16_t code, std::string_view body) {
    Bytes out(2 + body.size());
    out[0] = std::uint8_t(code);
    out[1] = std::uint8_t(code >> 8);
    std::copy(body.begin(), body.end(), out.begin() + 2);
    return out;
}

Bytes bytesOf(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

Bytes gzip(const Bytes& data) {
    z_stream z{};
    // 31 asks for the largest window plus a gzip wrapper. deflateBound() then gives enough room
    // for a single Z_FINISH call to complete.
    deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, uLong(data.size())));
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw std::runtime_error("gzip failed");
    return out;
}

Bytes gunzip(const Bytes& data) {
    z_stream z{};
    inflateInit2(&z, 31);
    Bytes out;
    std::uint8_t chunk[16384];
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    int rc = Z_OK;
    // Output passes the limit by at most one chunk before the loop stops. Cut-off input makes
    // inflate() report no progress, which ends the loop without Z_STREAM_END and so throws below.
    while (rc == Z_OK && out.size() <= kMaxRequestBytes) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        rc = inflate(&z, Z_NO_FLUSH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    inflateEnd(&z);
    if (out.size() > kMaxRequestBytes)
        throw std::runtime_error("gunzip: body over the request limit");
    if (rc != Z_STREAM_END) throw std::runtime_error("gunzip failed");
    return out;
}

std::vector<Request> takeRequests(Bytes& buffer) {
    std::vector<Request> out;
    std::size_t used = 0;
    // With 50 bytes buffered and a first length of 10, 30 are taken; if the next header announces
    // 5 more bytes, its 20 stay buffered.
    while (buffer.size() - used >= 20) {
        const std::uint8_t* h = buffer.data() + used;
        Request r;
        r.length = std::int32_t(getBE(h, 4));
        // Lengths are checked as soon as the header is in, before waiting for the payload. A throw
        // skips the erase, so the buffer keeps its bytes.
        if (r.length < 0) throw std::runtime_error("negative request length");
        if (std::size_t(r.length) > kMaxRequestBytes)
            throw std::runtime_error("request length over the limit");
        if (buffer.size() - used - 20 < std::size_t(r.length)) break;
        r.flag = h[4];
        r.compressed = h[5];
        r.eventType = std::int16_t(getBE(h + 6, 2));
        r.callId = std::int32_t(getBE(h + 8, 4));
        r.timestamp = std::int64_t(getBE(h + 12, 8));
        r.payload.assign(h + 20, h + 20 + r.length);
        out.push_back(std::move(r));
        used += 20 + std::size_t(out.back().length);
    }
    // Erasing once, after the loop, keeps h and used valid inside it.
    buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(used));
    return out;
}

std::vector<Bytes> takeShortFrames(Bytes& buffer) {
    std::vector<Bytes> out;
    std::size_t used = 0;
    while (buffer.size() - used >= 2) {
        // A length of 0 gives an empty frame. The bytes 02 00 41 42 05 yield the frame 41 42 and
        // leave 05 waiting for its second length byte.
        std::size_t length = buffer[used] | buffer[used + 1] << 8;
        if (buffer.size() - used - 2 < length) break;
        out.emplace_back(buffer.begin() + std::ptrdiff_t(used + 2),
                         buffer.begin() + std::ptrdiff_t(used + 2 + length));
        used += 2 + length;
    }
    buffer.erase(buffer.begin(), buffer.begin() + std::ptrdiff_t(used));
    return out;
}

}  // namespace city::demo
