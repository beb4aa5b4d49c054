#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <span>
#include <vector>

#include "net/ReceivedMessages.h"
#include "net/ServerFrame.h"

namespace {

using Mina::MessageArgs;
using Mina::ReceivedMessages;

// Payload of `size` bytes, none zero, followed by `zeros` zero bytes.
std::vector<std::uint8_t> payload(std::size_t size, std::size_t zeros) {
    std::vector<std::uint8_t> bytes(size + zeros, 0);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::uint8_t(1 + (i * 7 + size) % 251);
    return bytes;
}

// Every length around the small-copy widths, with and without trailing zeros,
// in one block that has to grow: each view must hold exactly its own bytes.
TEST(ReceivedMessagesTest, KeepsEveryPayloadLengthIntactAndTrimmed) {
    ReceivedMessages messages;
    messages.begin(16);
    std::vector<std::vector<std::uint8_t>> sent;
    for (std::size_t size = 0; size <= 140; ++size) {
        for (std::size_t zeros : {0, 1, 5}) {
            sent.push_back(payload(size, zeros));
            messages.add(std::int16_t(size), std::int32_t(zeros), sent.back().data(),
                         sent.back().size());
        }
    }
    std::vector<MessageArgs> out;
    std::shared_ptr<const void> keep;
    messages.take(out, keep);
    ASSERT_EQ(out.size(), sent.size());
    EXPECT_TRUE(keep);
    for (std::size_t i = 0; i < out.size(); ++i) {
        Mina::EventArgs args = out[i].toArgs();
        std::size_t size = std::size_t(args.integer(0));
        Mina::ByteView view = args.byteView(2);
        std::vector<std::uint8_t> expected(sent[i].begin(), sent[i].begin() + size);
        ASSERT_EQ(std::vector<std::uint8_t>(view.begin(), view.end()), expected)
            << "size " << size << ", zeros " << args.integer(1);
    }
    EXPECT_TRUE(messages.empty());
}

// One read's messages: `count` payloads of 32 bytes filled with `fill`.
std::vector<MessageArgs> readOnce(ReceivedMessages& messages, std::uint8_t fill, int count,
                                  std::shared_ptr<const void>& keep) {
    std::vector<std::uint8_t> bytes(32, fill);
    messages.begin(count * (12 + bytes.size()));
    for (int i = 0; i < count; ++i)
        messages.add(1, i, bytes.data(), bytes.size());
    std::vector<MessageArgs> out;
    messages.take(out, keep);
    return out;
}

// A block is written again only after everything that held it let go: views
// of a read still queued keep their bytes while later reads arrive.
TEST(ReceivedMessagesTest, NeverRewritesABlockStillHeld) {
    ReceivedMessages messages;
    std::shared_ptr<const void> held;
    std::vector<MessageArgs> first = readOnce(messages, 0x11, 8, held);
    for (std::uint8_t fill = 0x20; fill < 0x30; ++fill) {
        std::shared_ptr<const void> dropped;
        std::vector<MessageArgs> later = readOnce(messages, fill, 8, dropped);
        EXPECT_NE(later.front().data, first.front().data);
    }
    for (const MessageArgs& m : first)
        for (std::size_t i = 0; i < m.size; ++i)
            ASSERT_EQ(m.data[i], 0x11);
}

// One read of whole frames whose lengths repeat in runs and then change (to a
// shorter, a longer and an empty payload): every frame is cut as a view where
// it lies, with its own type, call id and bytes, none skipped or merged.
TEST(ReceivedMessagesTest, CutsRunsOfEqualAndChangingLengthsFromOneRead) {
    const std::vector<std::size_t> lengths = {5, 5, 5, 9, 9, 0, 0, 0, 5, 300, 300, 1, 64, 64, 7};
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::uint8_t> stream;
    for (std::size_t i = 0; i < lengths.size(); ++i) {
        sent.push_back(payload(lengths[i], 0));
        std::uint8_t header[Mina::ServerFrame::kHeaderSize] = {};
        Mina::writeBE32(header, std::uint32_t(lengths[i]));
        Mina::writeBE16(header + 6, std::uint16_t(100 + i));
        Mina::writeBE32(header + 8, std::uint32_t(i));
        stream.insert(stream.end(), header, header + sizeof header);
        stream.insert(stream.end(), sent.back().begin(), sent.back().end());
    }
    ReceivedMessages messages;
    Mina::ServerFrameStream frames;
    std::span<std::uint8_t> read = messages.readBuffer(stream.size());
    std::copy(stream.begin(), stream.end(), read.begin());
    int others = 0;
    messages.cutRead(frames, read.data(), read.size(),
                     [&](const std::uint8_t*, const std::uint8_t*, std::size_t) { ++others; });
    EXPECT_EQ(others, 0);
    EXPECT_EQ(frames.pendingBytes(), 0u);
    std::vector<MessageArgs> out;
    std::shared_ptr<const void> keep;
    messages.take(out, keep);
    ASSERT_EQ(out.size(), lengths.size());
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(out[i].eventType, std::int32_t(100 + i)) << "frame " << i;
        EXPECT_EQ(out[i].netCall, std::int32_t(i)) << "frame " << i;
        ASSERT_EQ(std::vector<std::uint8_t>(out[i].data, out[i].data + out[i].size), sent[i])
            << "frame " << i;
    }
}

}  // namespace
