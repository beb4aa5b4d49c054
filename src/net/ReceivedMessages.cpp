#include "net/ReceivedMessages.h"

#include <algorithm>

namespace Mina {

void ReceivedMessages::begin(std::size_t expectedBytes) {
    entries_.clear();
    block_ = std::make_shared<Block>();
    // Left uninitialised: every byte handed on is written first.
    block_->data.reset(new std::uint8_t[expectedBytes]);
    block_->capacity = expectedBytes;
    // Every frame has at least a 12-byte header.
    entries_.reserve(expectedBytes / 12 + 1);
}

void ReceivedMessages::grow(std::size_t more) {
    std::size_t capacity = std::max(block_->capacity * 2, block_->size + more);
    std::unique_ptr<std::uint8_t[]> bigger(new std::uint8_t[capacity]);
    if (block_->size) std::memcpy(bigger.get(), block_->data.get(), block_->size);
    block_->data = std::move(bigger);
    block_->capacity = capacity;
}

void ReceivedMessages::take(std::vector<EventArgs>& out, std::shared_ptr<const void>& keep) {
    out.clear();
    out.reserve(entries_.size());
    const std::uint8_t* base = block_->data.get();
    for (const Entry& e : entries_)
        out.emplace_back()
            .append(std::int64_t{e.eventType})
            .append(std::int64_t{e.netCall})
            .append(ByteView(base + e.offset, e.size));
    entries_.clear();
    keep = std::move(block_);
    block_ = std::make_shared<Block>();
}

}  // namespace Mina
