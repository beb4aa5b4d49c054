#include "DemoProtocol.h"

#include "engine/io/JsonText.h"

#include <nlohmann/json.hpp>

namespace city::demo {
namespace {

ReplyFrame reply(int eventType, int callId, const nlohmann::json& body, bool zip = false) {
    ReplyFrame frame;
    frame.eventType = eventType;
    frame.callId = callId;
    frame.compressed = zip ? 1 : 0;
    frame.payload = bytesOf(body.dump());
    return frame;
}

nlohmann::json bodyOf(const Request& request) {
    Bytes raw = request.compressed ? gunzip(request.payload) : request.payload;
    auto body = engine::io::JsonText::parse(
        std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), nullptr);
    return body ? std::move(*body) : nlohmann::json::object();
}

}  // namespace

std::vector<ReplyFrame> DemoProtocol::answer(const Request& request, int session,
                                             std::optional<StreamOrder>& stream) {
    nlohmann::json body = bodyOf(request);
    int call = request.callId;
    switch (request.eventType) {
        case kLogin:
            return {reply(kLogin, call,
                          {{"ok", true},
                           {"name", body.value("name", std::string("guest"))},
                           {"session", session}})};
        case kPing:
            return {reply(kPong, call, {{"t", body.value("t", 0)}})};
        case kEcho:
            return {reply(kEcho, call, {{"text", body.value("text", std::string())}},
                          body.value("zip", false))};
        case kStream:
            stream = StreamOrder{body.value("count", std::uint64_t{0}),
                                 body.value("size", std::size_t{0})};
            return {};
        default:
            return {
                reply(kError, call, {{"error", "unknown event"}, {"event", request.eventType}})};
    }
}

ReplyFrame DemoProtocol::push(int sequence) {
    return reply(kPush, 0, {{"push", sequence}});
}

Bytes DemoProtocol::streamPayload(std::size_t size) {
    Bytes payload(size);
    for (std::size_t i = 0; i < size; ++i)
        payload[i] = std::uint8_t('a' + i % 26);
    return payload;
}

}  // namespace city::demo
