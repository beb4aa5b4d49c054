/*
 * Walks the first three packets of an Ogg Vorbis stream and measures the counts in the comment and
 * setup headers against the bytes that are there. Pages are first joined into packets; the comment
 * header is then checked by byte and the codebooks by bit. A packet of another type passes its
 * check, since refusing it is left to the decoder. Nothing is decoded or kept: the result is a
 * reason or an empty string.
 */
#include "engine/assets/VorbisHeaders.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace engine {
namespace {

using Packet = std::vector<uint8_t>;

uint32_t readU32(const uint8_t* p) {
    // The top byte is widened before the shift, because 128 or more shifted by 24 does not fit a
    // signed int.
    return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}

// The first `count` packets, from the pages in the order they come, as the
// decoder reads its headers; as far as the data holds whole ones.
std::vector<Packet> oggPackets(std::span<const uint8_t> bytes, size_t count) {
    std::vector<Packet> packets;
    // Lives across pages, since a packet may begin on one page and end on a later one.
    Packet current;
    constexpr size_t kHeader = 27;  // up to the segment count
    size_t pos = 0;
    while (packets.size() < count && bytes.size() - pos >= kHeader &&
           std::memcmp(bytes.data() + pos, "OggS", 4) == 0) {
        const size_t segments = bytes[pos + 26];
        if (bytes.size() - pos - kHeader < segments) break;
        const uint8_t* table = bytes.data() + pos + kHeader;
        size_t data = pos + kHeader + segments;
        for (size_t i = 0; i < segments && packets.size() < count; ++i) {
            const size_t length = table[i];
            if (bytes.size() - data < length) return packets;
            current.insert(current.end(), bytes.data() + data, bytes.data() + data + length);
            data += length;
            // A length of 255 means the packet goes on; a smaller one ends it. 600 bytes come as
            // 255, 255, 90, and exactly 255 bytes as 255, 0.
            if (length < 255) packets.push_back(std::exchange(current, {}));
        }
        pos = data;
    }
    return packets;
}

// Vorbis packs its fields from the low bit of each byte up.
class Bits {
public:
    explicit Bits(const Packet& packet, size_t fromByte) : packet_(packet), at_(fromByte * 8) {}
    // Cannot wrap below zero: the callers start within the packet, and read() and skip() refuse to
    // move past its end.
    uint64_t left() const { return packet_.size() * 8 - at_; }
    // None past the end.
    bool read(int count, uint32_t& value) {
        if (uint64_t(count) > left()) return false;
        value = 0;
        for (int i = 0; i < count; ++i, ++at_)
            value |= uint32_t(packet_[at_ / 8] >> (at_ % 8) & 1) << i;
        return true;
    }
    bool skip(uint64_t count) {
        if (count > left()) return false;
        at_ += count;
        return true;
    }

private:
    const Packet& packet_;
    uint64_t at_;
};

int bitsOf(uint32_t value) {
    int bits = 0;
    for (; value; value >>= 1)
        ++bits;
    return bits;
}

// The largest r with r^dimensions <= entries (dimensions at least 1).
uint64_t lookup1Values(uint32_t entries, uint32_t dimensions) {
    auto fits = [&](uint64_t r) {
        uint64_t power = 1;
        for (uint32_t i = 0; i < dimensions; ++i)
            if ((power *= r) > entries) return false;
        return true;
    };
    // The floating-point root may land beside the true one, so the loops below correct it in whole
    // numbers. For 125 entries in 3 dimensions it can come out just under 5 and be cut to 4; the
    // second loop then raises it to 5.
    auto r = static_cast<uint64_t>(std::pow(double(entries), 1.0 / dimensions));
    while (r > 0 && !fits(r))
        --r;
    while (fits(r + 1))
        ++r;
    return r;
}

bool headerIs(const Packet& p, uint8_t type) {
    return p.size() >= 7 && p[0] == type && std::memcmp(p.data() + 1, "vorbis", 6) == 0;
}

bool commentsFit(const Packet& p) {
    if (!headerIs(p, 3)) return true;  // not a comment header: the decoder refuses it
    size_t at = 7;
    // Each advance of `at` is checked first, so it stays within the packet and this subtraction
    // cannot wrap.
    auto fits = [&](size_t n) { return p.size() - at >= n; };
    if (!fits(4)) return false;
    const uint32_t vendor = readU32(p.data() + at);
    at += 4;
    if (!fits(vendor)) return false;
    at += vendor;
    if (!fits(4)) return false;
    const uint32_t comments = readU32(p.data() + at);
    at += 4;
    // A comment takes at least the 4 bytes of its length, so 40 bytes left can hold 10 comments at
    // most.
    if (comments > (p.size() - at) / 4) return false;
    for (uint32_t i = 0; i < comments; ++i) {
        if (!fits(4)) return false;
        const uint32_t length = readU32(p.data() + at);
        at += 4;
        if (!fits(length)) return false;
        at += length;
    }
    return true;
}

bool codebookFits(Bits& bits) {
    uint32_t sync = 0, dimensions = 0, entries = 0, ordered = 0;
    if (!bits.read(24, sync) || sync != 0x564342 || !bits.read(16, dimensions) ||
        !bits.read(24, entries) || !bits.read(1, ordered))
        return false;
    if (bitsOf(dimensions) + bitsOf(entries) > 24) return false;
    uint32_t value = 0;
    if (!ordered) {
        uint32_t sparse = 0;
        // Tests the least the entries can take before looping over them: one flag bit each when
        // sparse, otherwise a 5-bit length each.
        if (!bits.read(1, sparse) || entries * uint64_t(sparse ? 1 : 5) > bits.left()) return false;
        for (uint32_t i = 0; i < entries; ++i) {
            uint32_t used = 1;
            if (sparse && !bits.read(1, used)) return false;
            if (used && !bits.read(5, value)) return false;
        }
    } else {
        uint32_t length = 0;
        if (!bits.read(5, length)) return false;
        for (uint32_t entry = 0; entry < entries; ++length) {
            // Reads how many entries share the current code length, in just enough bits for those
            // remaining: with 8 left, 4 bits. A count of 0 is allowed, and the loop still ends
            // because the length grows on every pass.
            if (length > 31 || !bits.read(bitsOf(entries - entry), value) ||
                value > entries - entry)
                return false;
            entry += value;
        }
    }
    uint32_t lookup = 0;
    if (!bits.read(4, lookup) || lookup > 2) return false;
    if (lookup == 0) return true;
    uint32_t valueBits = 0;
    // Passes over the two 32-bit numbers for minimum and step, then reads the value width, stored
    // less one, and passes the sequence flag.
    if (!bits.skip(64) || !bits.read(4, valueBits) || !bits.skip(1)) return false;
    // With no dimensions every r would fit, and the search in lookup1Values() would not end.
    if (lookup == 1 && dimensions == 0) return false;
    // Type 1 shares values between dimensions: 81 entries in 4 dimensions need 3, as 3^4 = 81.
    // Type 2 lists one per entry and dimension, here 324.
    const uint64_t values =
        lookup == 1 ? lookup1Values(entries, dimensions) : uint64_t(entries) * dimensions;
    return bits.skip(values * (valueBits + 1));
}

bool codebooksFit(const Packet& p) {
    if (!headerIs(p, 5)) return true;  // not a setup header: the decoder refuses it
    Bits bits(p, 7);
    uint32_t count = 0;
    if (!bits.read(8, count)) return false;
    // The byte holds the number of codebooks less one, so 0 still means one book.
    for (uint32_t i = 0; i <= count; ++i)
        if (!codebookFits(bits)) return false;
    return true;
}

}  // namespace

std::string VorbisHeaders::problem(std::span<const uint8_t> stream) {
    const auto packets = oggPackets(stream, 3);
    if (packets.size() < 3 || !commentsFit(packets[1]) || !codebooksFit(packets[2]))
        return "Ogg Vorbis headers are cut short or claim more than they hold";
    return {};
}

}  // namespace engine
