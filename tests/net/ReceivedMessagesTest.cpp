#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "net/ReceivedMessages.h"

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

}  // namespace
