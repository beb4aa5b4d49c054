#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "net/EventArgs.h"

namespace Mina {

// The messages cut from one read: payloads side by side in one block (trailing
// zero bytes trimmed), handed to the out-queue together as views into it.
class ReceivedMessages {
public:
    // Starts a new block with room for `expectedBytes`.
    void begin(std::size_t expectedBytes);

    void add(std::int16_t eventType, std::int32_t netCall, const std::uint8_t* payload,
             std::size_t length) {
        while (length > 0 && payload[length - 1] == 0)
            --length;  // trailing zero bytes go
        if (size_ + length > capacity_) grow(length);
        if (length) std::memcpy(data_ + size_, payload, length);
        entries_.push_back({eventType, netCall, size_, length});
        size_ += length;
    }

    bool empty() const { return entries_.empty(); }
    std::size_t count() const { return entries_.size(); }
    // The messages as (event type, call id, payload view) arguments; `keep`
    // receives the block the views point into.
    void take(std::vector<EventArgs>& out, std::shared_ptr<const void>& keep);

private:
    using Block = std::unique_ptr<std::uint8_t[]>;
    struct Entry {
        std::int16_t eventType;
        std::int32_t netCall;
        std::size_t offset;
        std::size_t size;
    };

    void grow(std::size_t more);

    std::shared_ptr<Block> block_ = std::make_shared<Block>();
    // The block's bytes, kept apart from it for the per-message path.
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    std::vector<Entry> entries_;
};

}  // namespace Mina
