#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "net/EventArgs.h"

namespace Mina {

// The messages cut from one read: payloads side by side in one block (trailing
// zero bytes trimmed), handed to the inbox together as views into it. Blocks
// come back for reuse once the last view of them goes, so a steady stream
// neither allocates nor touches fresh pages per read.
class ReceivedMessages {
public:
    ReceivedMessages();
    ~ReceivedMessages();

    // Starts a new block with room for `expectedBytes`.
    void begin(std::size_t expectedBytes);

    void add(std::int16_t eventType, std::int32_t netCall, const std::uint8_t* payload,
             std::size_t length) {
        // Room for the untrimmed payload: the trim is read from the copy.
        if (size_ + length > capacity_) [[unlikely]]
            grow(length);
        if (count_ == entryCapacity_) [[unlikely]]
            reserveEntries(1);
        length = copyTrimmed(data_ + size_, payload, length);
        entries_[count_++] = {netCall, static_cast<std::uint32_t>(length), eventType};
        size_ += length;
    }

    // Adds the whole uncompressed server frames at the front of data[0, n) in
    // one pass and returns the bytes they took. Stops at a split frame, a
    // compressed one, a refused length or a full block, for the per-frame path.
    std::size_t cutAll(const std::uint8_t* data, std::size_t n);

    bool empty() const { return count_ == 0; }
    std::size_t count() const { return count_; }
    // The messages with views of their payloads, both held by the owner returned.
    std::shared_ptr<const void> take(std::span<const MessageArgs>& messages);
    // The same with the messages copied out; `keep` receives the owner.
    void take(std::vector<MessageArgs>& out, std::shared_ptr<const void>& keep);

private:
    struct Block;
    class Pool;
    // Payloads lie in the block in entry order, so offsets are not stored.
    // A payload never exceeds the 64 MiB frame bound, so its size fits 32 bits.
    struct Entry {
        std::int32_t netCall;
        std::uint32_t size;
        std::int16_t eventType;
    };

    // Copies n bytes and returns n less the trailing zero bytes (they stay in
    // the block, past the message's end). The last byte is checked in what was
    // just loaded or written rather than read from the source first: that read
    // was the first touch of the payload's tail.
    // Most payloads are small: fixed-size moves that overlap in the middle
    // instead of a call into the library copy.
    [[gnu::always_inline]] static std::size_t copyTrimmed(std::uint8_t* to,
                                                          const std::uint8_t* from, std::size_t n) {
        if (n > 64) {
            std::memcpy(to, from, n);
            return to[n - 1] != 0 ? n : trimZeros(to, n);
        }
        if (n >= 32) return copyEnds<32>(to, from, n);
        if (n >= 16) return copyEnds<16>(to, from, n);
        if (n >= 8) return copyEnds<8>(to, from, n);
        if (n >= 4) return copyEnds<4>(to, from, n);
        for (std::size_t i = 0; i < n; ++i)
            to[i] = from[i];
        return n != 0 && to[n - 1] != 0 ? n : trimZeros(to, n);
    }
    // The first and the last `W` bytes of n (W <= n <= 2W).
    template <std::size_t W>
    [[gnu::always_inline]] static std::size_t copyEnds(std::uint8_t* to, const std::uint8_t* from,
                                                       std::size_t n) {
        std::uint8_t head[W], tail[W];
        std::memcpy(head, from, W);
        std::memcpy(tail, from + n - W, W);
        std::memcpy(to, head, W);
        std::memcpy(to + n - W, tail, W);
        if (tail[W - 1] != 0) [[likely]]
            return n;
        return trimZeros(to, n);
    }
    // Rare: the length of bytes[0, n) without its trailing zero bytes.
    [[gnu::noinline, gnu::cold]] static std::size_t trimZeros(const std::uint8_t* bytes,
                                                              std::size_t n);

    void grow(std::size_t more);
    // Room for `more` entries past count_.
    void reserveEntries(std::size_t more);

    std::shared_ptr<Pool> pool_;
    std::unique_ptr<Block> block_;
    // The block's bytes, kept apart from it for the per-message path.
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    // Left uninitialised past count_: written only as entries are added.
    std::unique_ptr<Entry[]> entries_;
    std::size_t count_ = 0;
    std::size_t entryCapacity_ = 0;
};

}  // namespace Mina
