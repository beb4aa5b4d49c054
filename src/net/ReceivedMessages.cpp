#include "net/ReceivedMessages.h"

#include <algorithm>
#include <mutex>

#include "net/ServerFrame.h"

namespace Mina {

struct ReceivedMessages::Block {
    // Left uninitialised: every byte handed on is written first.
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
    std::vector<MessageArgs> messages;
};

// Blocks given back by the last holder of a read, for the next reads.
class ReceivedMessages::Pool {
public:
    // A block of at least `bytes`.
    std::unique_ptr<Block> take(std::size_t bytes) {
        std::unique_ptr<Block> block;
        {
            std::lock_guard guard(lock_);
            if (!free_.empty()) {
                block = std::move(free_.back());
                free_.pop_back();
            }
        }
        if (!block) block = std::make_unique<Block>();
        if (block->capacity < bytes) {
            block->bytes.reset(new std::uint8_t[bytes]);
            block->capacity = bytes;
        }
        return block;
    }
    // A few blocks of ordinary size are kept; the rest and outsized ones go.
    void giveBack(std::unique_ptr<Block> block) {
        if (block->capacity > kLargestKept) return;
        block->messages.clear();
        std::lock_guard guard(lock_);
        if (free_.size() < kKept) free_.push_back(std::move(block));
    }

private:
    static constexpr std::size_t kKept = 8;
    static constexpr std::size_t kLargestKept = 4u << 20;
    std::mutex lock_;
    std::vector<std::unique_ptr<Block>> free_;
};

ReceivedMessages::ReceivedMessages() : pool_(std::make_shared<Pool>()) {}

ReceivedMessages::~ReceivedMessages() = default;

void ReceivedMessages::begin(std::size_t expectedBytes) {
    count_ = 0;
    if (!block_ || block_->capacity < expectedBytes) block_ = pool_->take(expectedBytes);
    data_ = block_->bytes.get();
    size_ = 0;
    capacity_ = block_->capacity;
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
    std::unique_ptr<std::uint8_t[]> bigger(new std::uint8_t[capacity]);
    if (size_) std::memcpy(bigger.get(), data_, size_);
    if (!block_) block_ = std::make_unique<Block>();
    block_->bytes = std::move(bigger);
    block_->capacity = capacity;
    data_ = block_->bytes.get();
    capacity_ = capacity;
}

std::size_t ReceivedMessages::trimZeros(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0 && bytes[n - 1] == 0)
        --n;
    return n;
}

std::shared_ptr<const void> ReceivedMessages::take(std::span<const MessageArgs>& messages) {
    std::unique_ptr<Block> block = block_ ? std::move(block_) : std::make_unique<Block>();
    block->messages.clear();
    block->messages.reserve(count_);
    std::size_t offset = 0;
    for (std::size_t i = 0; i < count_; ++i) {
        const Entry& e = entries_[i];
        block->messages.push_back({e.eventType, e.netCall, data_ + offset, e.size});
        offset += e.size;
    }
    count_ = 0;
    data_ = nullptr;
    size_ = capacity_ = 0;
    messages = block->messages;
    std::shared_ptr<Pool> pool = pool_;
    return std::shared_ptr<const Block>(block.release(), [pool](const Block* held) {
        pool->giveBack(std::unique_ptr<Block>(const_cast<Block*>(held)));
    });
}

void ReceivedMessages::take(std::vector<MessageArgs>& out, std::shared_ptr<const void>& keep) {
    std::span<const MessageArgs> messages;
    keep = take(messages);
    out.assign(messages.begin(), messages.end());
}

}  // namespace Mina
