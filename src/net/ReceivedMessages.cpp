#include "net/ReceivedMessages.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Mina {

struct ReceivedMessages::Block {
    // Left uninitialised: the kernel writes what is read before anyone reads it.
    std::unique_ptr<std::uint8_t[]> read;
    std::size_t readCapacity = 0;
    std::vector<std::uint8_t> copies;
    std::unique_ptr<MessageArgs[]> messages;
    std::size_t capacity = 0;
    std::size_t count = 0;
};

// Blocks given back by the last holder of a read, for the next reads.
class ReceivedMessages::Pool {
public:
    std::unique_ptr<Block> take() {
        {
            std::lock_guard guard(lock_);
            if (!free_.empty()) {
                std::unique_ptr<Block> block = std::move(free_.back());
                free_.pop_back();
                return block;
            }
        }
        return std::make_unique<Block>();
    }
    // A few blocks of ordinary size are kept; the rest and outsized ones go.
    void giveBack(std::unique_ptr<Block> block) {
        if (block->readCapacity > kLargestKept || block->copies.capacity() > kLargestKept) return;
        block->copies.clear();
        block->count = 0;
        std::lock_guard guard(lock_);
        if (free_.size() < kKept) free_.push_back(std::move(block));
    }

private:
    static constexpr std::size_t kKept = 8;
    static constexpr std::size_t kLargestKept = 4u << 20;
    std::mutex lock_;
    std::vector<std::unique_ptr<Block>> free_;
};

ReceivedMessages::ReceivedMessages() : pool_(std::make_shared<Pool>()) {
    block();
}

ReceivedMessages::~ReceivedMessages() = default;

ReceivedMessages::Block& ReceivedMessages::block() {
    if (!block_) {
        block_ = pool_->take();
        messages_ = block_->messages.get();
        capacity_ = block_->capacity;
        count_ = 0;
        copied_.clear();
    }
    return *block_;
}

void ReceivedMessages::reserve(std::size_t more) {
    Block& b = block();
    if (capacity_ - count_ >= more) return;
    std::size_t capacity = std::max({capacity_ * 2, count_ + more, std::size_t(64)});
    auto bigger = std::make_unique_for_overwrite<MessageArgs[]>(capacity);
    std::copy(messages_, messages_ + count_, bigger.get());
    b.messages = std::move(bigger);
    b.capacity = capacity;
    messages_ = b.messages.get();
    capacity_ = capacity;
}

// All state lives in locals: through the members every store of a message
// would force the cursors to be reloaded.
std::size_t ReceivedMessages::cutViews(const std::uint8_t* data, std::size_t n) {
    constexpr std::size_t kHeader = ServerFrame::kHeaderSize;
    // Every frame has at least a header.
    reserve(n / kHeader + 1);
    const std::uint8_t* at = data;
    const std::uint8_t* const end = data + n;
    MessageArgs* __restrict out = messages_ + count_;
    // The step to the next header is taken from the frame before while the
    // lengths repeat, as they do in a stream of like messages: the next
    // header's address then waits on a predicted branch, not on this load.
    std::size_t step = 0;
    while (std::size_t(end - at) >= kHeader) {
        __builtin_prefetch(at + 4096);
        std::uint32_t length = readBE32(at);
        if (length > std::uint32_t(ServerFrame::kMaxPayload) || ServerFrame::compressed(at))
            [[unlikely]]
            break;
        const std::uint8_t* payload = at + kHeader;
        if (std::size_t(end - payload) < length) break;
        *out++ = {ServerFrame::eventType(at), ServerFrame::callId(at), payload,
                  trimmed(payload, length)};
        if (kHeader + length == step) [[likely]] {
            // Keeps the compiler from folding the two steps into one that
            // waits on the load.
            asm("" : "+r"(step));
            at += step;
        } else {
            step = kHeader + length;
            at = payload + length;
        }
    }
    count_ = std::size_t(out - messages_);
    return std::size_t(at - data);
}

std::span<std::uint8_t> ReceivedMessages::readBuffer(std::size_t size) {
    Block& b = block();
    if (b.readCapacity < size) {
        b.read.reset(new std::uint8_t[size]);
        b.readCapacity = size;
    }
    return {b.read.get(), size};
}

void ReceivedMessages::begin(std::size_t copyBytes) {
    block().copies.reserve(copyBytes);
}

void ReceivedMessages::add(std::int16_t eventType, std::int32_t netCall,
                           const std::uint8_t* payload, std::size_t length) {
    std::vector<std::uint8_t>& copies = block().copies;
    std::size_t offset = copies.size();
    copies.insert(copies.end(), payload, payload + trimmed(payload, length));
    copied_.push_back(count_);
    if (count_ == capacity_) reserve(1);
    // The offset stands in for the address until the copies stop growing.
    messages_[count_++] = {eventType, netCall, reinterpret_cast<const std::uint8_t*>(offset),
                           copies.size() - offset};
}

std::size_t ReceivedMessages::trimZeros(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0 && bytes[n - 1] == 0)
        --n;
    return n;
}

std::shared_ptr<const void> ReceivedMessages::take(std::span<const MessageArgs>& messages) {
    std::unique_ptr<Block> taken = std::move(block_);
    taken->count = count_;
    for (std::size_t index : copied_) {
        MessageArgs& m = messages_[index];
        m.data = taken->copies.data() + reinterpret_cast<std::size_t>(m.data);
    }
    messages = {messages_, count_};
    block();
    std::shared_ptr<Pool> pool = pool_;
    return std::shared_ptr<const Block>(taken.release(), [pool](const Block* held) {
        pool->giveBack(std::unique_ptr<Block>(const_cast<Block*>(held)));
    });
}

void ReceivedMessages::take(std::vector<MessageArgs>& out, std::shared_ptr<const void>& keep) {
    std::span<const MessageArgs> messages;
    keep = take(messages);
    out.assign(messages.begin(), messages.end());
}

}  // namespace Mina
