#pragma once

#include <cstddef>
#include <cstdint>

#include "luamods/sproto/WireBytes.h"

namespace city::luamods::sproto {

// One field present in an encoded struct: its value inline in the header, or its data part.
struct StructItem {
    int tag = 0;
    bool isData = false;
    unsigned value = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
};

// Walks an encoded struct: the header's entries in order, skips folded into the tags, each data
// part checked against the bytes given. Shared by the schema reader and the message decoder.
class StructReader {
public:
    StructReader(const uint8_t* p, size_t size) : p_(p), size_(size) {
        if (size < 2) return;
        count_ = readU16(p);
        pos_ = 2 + 2 * count_;
        valid_ = size >= pos_;
    }

    // False when the bytes are too short for the header.
    bool valid() const { return valid_; }

    // The next field present; false at the end, or when a data part runs past the bytes
    // (then failed()).
    bool next(StructItem& item) {
        while (valid_ && index_ < count_) {
            unsigned e = readU16(p_ + 2 + 2 * index_++);
            if (e & 1) {
                tag_ += int(e / 2) + 1;
                continue;
            }
            item.tag = ++tag_;
            item.isData = e == 0;
            if (!item.isData) {
                item.value = e / 2 - 1;
                return true;
            }
            if (size_ - pos_ < 4) return fail();
            uint32_t len = readU32(p_ + pos_);
            if (size_ - pos_ - 4 < len) return fail();
            item.data = p_ + pos_ + 4;
            item.size = len;
            pos_ += 4 + size_t(len);
            return true;
        }
        return false;
    }

    bool failed() const { return failed_; }
    // Bytes read so far: the header and the data parts passed.
    size_t used() const { return pos_; }

private:
    bool fail() {
        failed_ = true;
        valid_ = false;
        return false;
    }

    const uint8_t* p_;
    size_t size_;
    size_t count_ = 0;
    size_t index_ = 0;
    size_t pos_ = 0;
    int tag_ = -1;
    bool valid_ = false;
    bool failed_ = false;
};

}  // namespace city::luamods::sproto
