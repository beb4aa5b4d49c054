#include "net/ReceivedMessages.h"

#include <algorithm>
#include <atomic>

namespace Mina {

void ReceivedMessages::begin(std::size_t expectedBytes) {
    entries_.clear();
    block_.reset();  // an unused block of the last read is free again
    block_ = freeBlock(expectedBytes);
    if (!block_) {
        // Left uninitialised: every byte handed on is written first.
        block_ = std::make_shared<Block>(
            Block{std::unique_ptr<std::uint8_t[]>(new std::uint8_t[expectedBytes]), expectedBytes});
        remember(block_);
    }
    data_ = block_->bytes.get();
    size_ = 0;
    capacity_ = block_->capacity;
    // Every frame has at least a 12-byte header.
    entries_.reserve(expectedBytes / 12 + 1);
}

std::shared_ptr<ReceivedMessages::Block> ReceivedMessages::freeBlock(std::size_t capacity) {
    for (const auto& block : recent_) {
        // Only this list holds it: its firing was delivered or dropped.
        if (block.use_count() == 1 && block->capacity >= capacity) {
            // Pairs with the release of the last other owner, whose reads of
            // the old payloads come before the writes of the new ones.
            std::atomic_thread_fence(std::memory_order_acquire);
            return block;
        }
    }
    return nullptr;
}

void ReceivedMessages::remember(const std::shared_ptr<Block>& block) {
    if (block->capacity > kMaxKeptBlock) return;
    if (recent_.size() < kRecentBlocks) return recent_.push_back(block);
    for (auto& kept : recent_) {
        if (kept.use_count() == 1) {
            kept = block;  // a free one too small for this read
            return;
        }
    }
}

void ReceivedMessages::grow(std::size_t more) {
    std::size_t capacity = std::max(capacity_ * 2, size_ + more);
    std::unique_ptr<std::uint8_t[]> bigger(new std::uint8_t[capacity]);
    if (size_) std::memcpy(bigger.get(), data_, size_);
    block_->bytes = std::move(bigger);
    block_->capacity = capacity;
    data_ = block_->bytes.get();
    capacity_ = capacity;
    if (capacity > kMaxKeptBlock) std::erase(recent_, block_);
}

void ReceivedMessages::take(std::vector<MessageArgs>& out, std::shared_ptr<const void>& keep) {
    out.clear();
    out.reserve(entries_.size());
    std::size_t offset = 0;
    for (const Entry& e : entries_) {
        out.push_back({e.eventType, e.netCall, data_ + offset, e.size});
        offset += e.size;
    }
    entries_.clear();
    keep = std::move(block_);
    block_ = std::make_shared<Block>();
    data_ = nullptr;
    size_ = capacity_ = 0;
}

}  // namespace Mina
