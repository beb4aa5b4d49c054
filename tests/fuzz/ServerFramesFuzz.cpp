// Server frames as the I/O thread sees them: the byte stream arrives in reads
// of random sizes and goes through the same reassembly, batch cut and gunzip
// steps as MinaClient's receive path. However the stream is split, the
// messages, the refusal and the bytes left pending must come out the same.

#include <cstdint>
#include <cstring>
#include <optional>
#include <random>
#include <span>
#include <vector>

#include "FuzzInput.h"
#include "net/Gzip.h"
#include "net/ReceivedMessages.h"
#include "net/ServerFrame.h"

namespace {

struct Message {
    std::int32_t eventType;
    std::int32_t netCall;
    std::vector<std::uint8_t> payload;
    bool operator==(const Message&) const = default;
};

struct Outcome {
    std::vector<Message> messages;
    bool refused = false;
    std::size_t pending = 0;
    bool operator==(const Outcome&) const = default;
};

class Receiver {
public:
    explicit Receiver(bool batch) : batch_(batch) {}

    // False once the stream has been refused (the client would disconnect).
    bool receive(const std::uint8_t* bytes, std::size_t n, Outcome& outcome) {
        try {
            const auto frame = [this](const std::uint8_t* header, const std::uint8_t* payload,
                                      std::size_t size) { onFrame(header, payload, size); };
            if (batch_) {
                // As the client reads: into the store's own buffer, whole frames kept as views.
                std::span<std::uint8_t> buffer = messages_.readBuffer(n);
                if (n != 0) std::memcpy(buffer.data(), bytes, n);
                messages_.cutRead(stream_, buffer.data(), n, frame);
            } else {
                messages_.begin(n + stream_.pendingBytes());
                stream_.append(
                    bytes, n, [](const std::uint8_t*, std::size_t) { return std::size_t(0); },
                    frame);
            }
        } catch (const std::exception&) {
            outcome.refused = true;
            return false;
        }
        std::vector<Mina::MessageArgs> views;
        std::shared_ptr<const void> block;
        messages_.take(views, block);
        for (const auto& m : views)
            outcome.messages.push_back({m.eventType, m.netCall, {m.data, m.data + m.size}});
        outcome.pending = stream_.pendingBytes();
        return true;
    }

private:
    void onFrame(const std::uint8_t* header, const std::uint8_t* payload, std::size_t size) {
        auto type = Mina::ServerFrame::eventType(header);
        auto call = Mina::ServerFrame::callId(header);
        if (!Mina::ServerFrame::compressed(header)) return messages_.add(type, call, payload, size);
        auto inflated = Mina::Gzip::decompress(payload, size, Mina::ServerFrame::kMaxPayload);
        messages_.add(type, call, inflated.data(), inflated.size());
    }

    bool batch_;
    Mina::ServerFrameStream stream_;
    Mina::ReceivedMessages messages_;
};

// Messages of reads that came before a refusal still reach the queue; a
// single read loses them all, so compare only what both can deliver.
bool sameUpToRefusal(const Outcome& whole, const Outcome& split) {
    if (whole.refused != split.refused) return false;
    if (whole.refused) return true;
    return whole == split;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput in(data, size);
    std::uint32_t seed = in.u32();
    bool batch = in.flag();
    std::size_t maxRead = 1 + in.byte() * 4;
    auto stream = in.rest();

    Outcome whole;
    Receiver(batch).receive(stream.data(), stream.size(), whole);

    Outcome split;
    Receiver receiver(!batch);
    std::minstd_rand rng(seed);
    for (std::size_t at = 0; at < stream.size();) {
        std::size_t n = std::min<std::size_t>(stream.size() - at, 1 + rng() % maxRead);
        if (!receiver.receive(stream.data() + at, n, split)) break;
        at += n;
    }
    fuzz::check(sameUpToRefusal(whole, split), "a split read changed what was received");
    for (const auto& m : whole.messages)
        fuzz::check(m.payload.empty() || m.payload.back() != 0, "trailing zeros kept");
    return 0;
}
