#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace test {

// Flips a byte in the middle of the stored data of the first zip entry whose
// name starts with `entryPrefix`: the archive and its directory stay readable,
// only that entry fails its CRC (or no longer inflates).
inline std::vector<uint8_t> flipInsideZipEntry(std::vector<uint8_t> bytes,
                                               const std::string& entryPrefix) {
    auto le32 = [&](size_t at) {
        return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24;
    };
    auto le16 = [&](size_t at) { return size_t(bytes[at] | bytes[at + 1] << 8); };
    for (size_t at = 0; at + 30 <= bytes.size(); ++at) {
        if (le32(at) != 0x04034b50) continue;
        const size_t nameLength = le16(at + 26);
        const size_t data = at + 30 + nameLength + le16(at + 28);
        const size_t stored = le32(at + 18);
        if (data + stored > bytes.size() || stored == 0) continue;
        const std::string name(bytes.begin() + at + 30, bytes.begin() + at + 30 + nameLength);
        if (name.rfind(entryPrefix, 0) != 0) continue;
        bytes[data + stored / 2] ^= 0x5a;
        return bytes;
    }
    throw std::invalid_argument("no zip entry starts with " + entryPrefix);
}

}  // namespace test
