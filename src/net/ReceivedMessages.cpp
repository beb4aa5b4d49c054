#include "net/ReceivedMessages.h"

#include <algorithm>

#include "net/ServerFrame.h"

namespace Mina {

void ReceivedMessages::begin(std::size_t expectedBytes) {
    count_ = 0;
    // Left uninitialised: every byte handed on is written first.
    block_ = std::make_shared<Block>(new std::uint8_t[expectedBytes]);
    data_ = block_->get();
    size_ = 0;
    capacity_ = expectedBytes;
    // Every frame has at least a 12-byte header.
    reserveEntries(expectedBytes / ServerFrame::kHeaderSize + 1);
}

void ReceivedMessages::reserveEntries(std::size_t more) {
    if (entryCapacity_ - count_ >= more) return;
    std::size_t capacity = std::max(entryCapacity_ * 2, count_ + more);
    auto bigger = std::make_unique_for_overwrite<Entry[]>(capacity);
    std::copy(entries_.get(), entries_.get() + count_, bigger.get());
    entries_ = std::move(bigger);
    entryCapacity_ = capacity;
}

// All state lives in locals: through the members every byte stored into the
// block would force the cursors to be reloaded.
std::size_t ReceivedMessages::cutAll(const std::uint8_t* data, std::size_t n) {
    constexpr std::size_t kHeader = ServerFrame::kHeaderSize;
    reserveEntries(n / kHeader + 1);
    const std::uint8_t* at = data;
    const std::uint8_t* const end = data + n;
    std::uint8_t* __restrict out = data_ + size_;
    std::uint8_t* const outEnd = data_ + capacity_;
    Entry* __restrict entry = entries_.get() + count_;
    while (std::size_t(end - at) >= kHeader) {
        std::uint32_t length = readBE32(at);
        if (length > std::uint32_t(ServerFrame::kMaxPayload) || ServerFrame::compressed(at))
            [[unlikely]]
            break;
        if (std::size_t(end - at) - kHeader < length || std::size_t(outEnd - out) < length) break;
        Entry next{ServerFrame::callId(at), 0, ServerFrame::eventType(at)};
        std::size_t kept = copyTrimmed(out, at + kHeader, length);
        next.size = static_cast<std::uint32_t>(kept);
        *entry++ = next;
        out += kept;
        at += kHeader + length;
    }
    size_ = std::size_t(out - data_);
    count_ = std::size_t(entry - entries_.get());
    return std::size_t(at - data);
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
    out.reserve(count_);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry& e = entries_[i];
        out.push_back({e.eventType, e.netCall, data_ + offset, e.size});
        offset += e.size;
    }
    count_ = 0;
    keep = std::move(block_);
    block_ = std::make_shared<Block>();
    data_ = nullptr;
    size_ = capacity_ = 0;
}

}  // namespace Mina
