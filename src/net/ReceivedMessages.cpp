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
    std::vector<MessageArgs> messages;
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

ReceivedMessages::ReceivedMessages() : pool_(std::make_shared<Pool>()) {
    block();
}

ReceivedMessages::~ReceivedMessages() = default;

ReceivedMessages::Block& ReceivedMessages::block() {
    if (!block_) {
        block_ = pool_->take();
        messages_ = &block_->messages;
        copied_.clear();
    }
    return *block_;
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
    copied_.push_back(messages_->size());
    // The offset stands in for the address until the copies stop growing.
    messages_->push_back({eventType, netCall, reinterpret_cast<const std::uint8_t*>(offset),
                          copies.size() - offset});
}

std::size_t ReceivedMessages::trimZeros(const std::uint8_t* bytes, std::size_t n) {
    while (n > 0 && bytes[n - 1] == 0)
        --n;
    return n;
}

std::shared_ptr<const void> ReceivedMessages::take(std::span<const MessageArgs>& messages) {
    std::unique_ptr<Block> taken = std::move(block_);
    for (std::size_t index : copied_) {
        MessageArgs& m = taken->messages[index];
        m.data = taken->copies.data() + reinterpret_cast<std::size_t>(m.data);
    }
    messages = taken->messages;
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
