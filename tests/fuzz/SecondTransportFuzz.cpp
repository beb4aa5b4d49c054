// Second-transport frames (16-bit length prefix) arriving in reads of random
// sizes, each message opened as SocketClient opens it (code first) and read
// on by a script. Splitting the stream differently must not change the
// messages, and a message too short for its code drops the connection.

#include <cstdint>
#include <random>
#include <vector>

#include "FuzzInput.h"
#include "ScriptReads.h"
#include "net/SocketClient.h"

namespace {

struct Outcome {
    std::vector<std::vector<std::uint8_t>> messages;
    bool dropped = false;
    bool operator==(const Outcome&) const = default;
};

class Receiver {
public:
    explicit Receiver(const std::vector<std::uint8_t>& ops) : ops_(ops) {}

    bool receive(const std::uint8_t* bytes, std::size_t n, Outcome& outcome) {
        try {
            stream_.append(bytes, n,
                           [&](const std::uint8_t*, const std::uint8_t* payload, std::size_t size) {
                               onMessage(payload, size, outcome);
                           });
        } catch (const std::out_of_range&) {
            outcome.dropped = true;
            return false;
        }
        return true;
    }

private:
    void onMessage(const std::uint8_t* payload, std::size_t size, Outcome& outcome) {
        city::ByteBuffer buffer(city::ByteBuffer::Bytes(payload, payload + size));
        buffer.ReadShort();
        city::ByteBuffer echo;
        fuzz::scriptReads(buffer, ops_, echo);
        outcome.messages.emplace_back(payload, payload + size);
    }

    const std::vector<std::uint8_t>& ops_;
    Mina::FrameStream<city::ShortFrame> stream_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    std::uint32_t seed = in.u32();
    auto ops = in.bytes(16);
    auto stream = in.rest();

    Outcome whole;
    Receiver(ops).receive(stream.data(), stream.size(), whole);

    Outcome split;
    Receiver receiver(ops);
    std::minstd_rand rng(seed);
    for (std::size_t at = 0; at < stream.size();) {
        std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + rng() % 64);
        if (!receiver.receive(stream.data() + at, n, split)) break;
        at += n;
    }
    // A drop loses the read it happened in; the reads before it were delivered.
    fuzz::check(whole.dropped == split.dropped, "a split read changed whether the link drops");
    if (!whole.dropped) fuzz::check(whole == split, "a split read changed the messages");
    return 0;
}
