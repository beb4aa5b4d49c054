#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "net/EventArgs.h"
#include "net/ServerFrame.h"

namespace Mina {

// The messages cut from one read. Reads land in a block of this store
// (readBuffer); a whole frame inside the read is handed on as a view of the
// read's own bytes, and only frames that spanned reads or were inflated are
// copied beside them. The messages go to the inbox together with the block,
// and the next read lands in another one. Blocks come back for reuse once
// the last view of them goes, so a steady stream neither allocates nor
// touches fresh pages per read.
class ReceivedMessages {
public:
    ReceivedMessages();
    ~ReceivedMessages();
    ReceivedMessages(const ReceivedMessages&) = delete;
    ReceivedMessages& operator=(const ReceivedMessages&) = delete;

    // Where the next read goes: `size` bytes, untouched until the messages of
    // that read are taken (or, when it yields none, until the next read).
    std::span<std::uint8_t> readBuffer(std::size_t size);

    // Reserves room for `copyBytes` of copied payloads.
    void begin(std::size_t copyBytes);

    // A payload that lies in the current read buffer, trailing zero bytes
    // left out of the view.
    void addView(std::int16_t eventType, std::int32_t netCall, const std::uint8_t* payload,
                 std::size_t length) {
        if (count_ == capacity_) [[unlikely]]
            reserve(1);
        messages_[count_++] = {eventType, netCall, payload, trimmed(payload, length)};
    }
    // A payload from elsewhere, copied (trailing zero bytes trimmed).
    void add(std::int16_t eventType, std::int32_t netCall, const std::uint8_t* payload,
             std::size_t length);

    // Cuts the server frames of one read that landed at `bytes` (a read
    // buffer of this store): a whole uncompressed frame inside it is kept as
    // a view; other(header, payload, length) gets the rest (a frame gathered
    // across reads, a compressed one) to add.
    //
    // Two paths: runs of whole uncompressed frames go through cutViews, a loop
    // with nothing else in it, and the stream's per-frame call takes the frames
    // it stops at. The pair stays because it pays: for 64-byte frames the
    // per-frame call alone measured 2.2-2.5x memcpy, the pair 1.7x, and 1.4x
    // once cutViews steps by the repeated length (bench_net_ingest,
    // BM_Reassembly against BM_Memcpy).
    template <class Other>
    void cutRead(ServerFrameStream& frames, const std::uint8_t* bytes, std::size_t n,
                 Other&& other) {
        const auto from = reinterpret_cast<std::uintptr_t>(bytes);
        const auto to = from + n;
        frames.append(
            bytes, n,
            [this](const std::uint8_t* data, std::size_t size) { return cutViews(data, size); },
            [&](const std::uint8_t* header, const std::uint8_t* payload, std::size_t length) {
                const auto at = reinterpret_cast<std::uintptr_t>(payload);
                if (at >= from && at < to && !ServerFrame::compressed(header)) [[likely]]
                    return addView(ServerFrame::eventType(header), ServerFrame::callId(header),
                                   payload, length);
                other(header, payload, length);
            });
    }

    // Adds the whole uncompressed frames at the front of data[0, n) as views
    // and returns the bytes they took; stops at a split, compressed or refused one.
    std::size_t cutViews(const std::uint8_t* data, std::size_t n);

    bool empty() const { return count_ == 0; }
    std::size_t count() const { return count_; }
    // The messages with views of their payloads, both held by the owner returned.
    std::shared_ptr<const void> take(std::span<const MessageArgs>& messages);
    // The same with the messages copied out; `keep` receives the owner.
    void take(std::vector<MessageArgs>& out, std::shared_ptr<const void>& keep);

private:
    struct Block;
    class Pool;

    // n less the trailing zero bytes: one look at the last byte in the common case.
    static std::size_t trimmed(const std::uint8_t* bytes, std::size_t n) {
        if (n != 0 && bytes[n - 1] != 0) [[likely]]
            return n;
        return trimZeros(bytes, n);
    }
    [[gnu::noinline, gnu::cold]] static std::size_t trimZeros(const std::uint8_t* bytes,
                                                              std::size_t n);
    // Makes sure a block is being filled.
    Block& block();
    // Room for `more` messages past count_.
    void reserve(std::size_t more);

    std::shared_ptr<Pool> pool_;
    std::unique_ptr<Block> block_;
    // The messages of block_, kept at hand: written only as they are added.
    MessageArgs* messages_ = nullptr;
    std::size_t count_ = 0;
    std::size_t capacity_ = 0;
    // Copied payloads: offset into the block's copies, fixed up when taken.
    std::vector<std::size_t> copied_;
};

}  // namespace Mina
