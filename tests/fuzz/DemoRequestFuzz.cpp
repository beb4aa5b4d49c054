// Any request body the demo server may be sent: the answer is a JSON reply
// (an error reply for a body it cannot use), a stream order it can serve, or,
// for a gzipped body that does not inflate, an exception that closes the
// connection.

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "DemoProtocol.h"
#include "FuzzInput.h"
#include "WireFrames.h"

namespace {

using city::demo::DemoProtocol;

constexpr int kEvents[] = {DemoProtocol::kLogin, DemoProtocol::kPing, DemoProtocol::kEcho,
                           DemoProtocol::kStream, 77};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::FuzzInput input(data, size);
    city::demo::Request request;
    request.eventType = static_cast<std::int16_t>(kEvents[input.below(std::size(kEvents))]);
    request.compressed = input.flag();
    const bool gzipped = input.flag();  // else the bytes as they come
    request.callId = 5;
    request.payload = input.rest();
    request.length = static_cast<std::int32_t>(request.payload.size());
    if (request.compressed && gzipped) request.payload = city::demo::gzip(request.payload);

    std::optional<DemoProtocol::StreamOrder> order;
    std::vector<city::demo::ReplyFrame> replies;
    try {
        replies = DemoProtocol::answer(request, 0, order);
    } catch (const std::runtime_error&) {
        fuzz::check(request.compressed, "a plain body that closes the connection");
        return 0;
    }
    for (const auto& reply : replies) {
        fuzz::check(reply.callId == request.callId, "a reply to another call");
        if (!reply.compressed)
            fuzz::check(nlohmann::json::accept(reply.payload.begin(), reply.payload.end()),
                        "a reply that is not JSON");
    }
    fuzz::check(replies.empty() == order.has_value(), "neither a reply nor a stream");
    // The server builds one frame of the ordered size before it streams.
    if (order)
        fuzz::check(DemoProtocol::streamPayload(order->size).size() == order->size,
                    "a stream frame of another size");
    return 0;
}
