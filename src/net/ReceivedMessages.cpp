#include "net/ReceivedMessages.h"

#include <algorithm>

namespace Mina {

void ReceivedMessages::begin(std::size_t expectedBytes) {
    entries_.clear();
    // Left uninitialised: every byte handed on is written first.
    block_ = std::make_shared<Block>(new std::uint8_t[expectedBytes]);
    data_ = block_->get();
    size_ = 0;
    capacity_ = expectedBytes;
    // Every frame has at least a 12-byte header.
    entries_.reserve(expectedBytes / 12 + 1);
}

void ReceivedMessages::grow(std::size_t more) {
    std::size_t capacity = std::max(capacity_ * 2, size_ + more);
    Block bigger(new std::uint8_t[capacity]);
    if (size_) std::memcpy(bigger.get(), data_, size_);
    *block_ = std::move(bigger);
    data_ = block_->get();
    capacity_ = capacity;
}

std::size_t ReceivedMessages::trimZeros(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0 && bytes[n - 1] == 0)
        --n;
    return n;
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
