/*
 * Turns one demo request into its reply frames. The payload is unpacked and parsed to a JSON
 * object, a switch on the event type picks the answer, and the reply is written back as JSON under
 * the request's call id. A stream request yields an order for the caller to carry out instead of
 * frames. Nothing is kept between calls, so the session number and push sequence come from the
 * caller.
 */
#include "DemoProtocol.h"

#include "engine/io/JsonText.h"

#include <nlohmann/json.hpp>

namespace city::demo {
namespace {

// Only marks the frame as compressed; the payload stored here is still plain JSON text.
ReplyFrame reply(int eventType, int callId, const nlohmann::json& body, bool zip = false) {
    ReplyFrame frame;
    frame.eventType = eventType;
    frame.callId = callId;
    frame.compressed = zip ? 1 : 0;
    frame.payload = bytesOf(body.dump());
    return frame;
}

// The fallback to an empty object lets the handlers look up keys without checking the body's type,
// and absent fields then take their defaults.
nlohmann::json bodyOf(const Request& request) {
    Bytes raw = request.compressed ? gunzip(request.payload) : request.payload;
    auto body = engine::io::JsonText::parse(
        std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()), nullptr);
    return body && body->is_object() ? std::move(*body) : nlohmann::json::object();
}

// Carries the request's call id, so the client can match the error to its call, and names the
// event that was refused.
ReplyFrame refusal(const Request& request, const char* why) {
    return reply(DemoProtocol::kError, request.callId,
                 {{"error", why}, {"event", request.eventType}});
}

// A whole number of at least 0 (0 when absent); none for anything else, a
// fraction or a negative number included, which no conversion would keep.
std::optional<std::uint64_t> countOf(const nlohmann::json& body, const char* key) {
    const auto found = body.find(key);
    if (found == body.end()) return 0;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    return std::nullopt;
}

// Fills in the stream order only for an accepted stream request. A field of the wrong type, such
// as a number for "text", makes value() throw, which answer() turns into a refusal.
std::vector<ReplyFrame> answerBody(const Request& request, const nlohmann::json& body, int session,
                                   std::optional<DemoProtocol::StreamOrder>& stream) {
    int call = request.callId;
    switch (request.eventType) {
        case DemoProtocol::kLogin:
            return {reply(DemoProtocol::kLogin, call,
                          {{"ok", true},
                           {"name", body.value("name", std::string("guest"))},
                           {"session", session}})};
        case DemoProtocol::kPing: {
            // Kept as JSON so that a whole number or a fraction goes back in the form it came.
            // Reading it this way accepts any type, hence the explicit number check.
            const nlohmann::json t = body.value("t", nlohmann::json(0));
            if (!t.is_number()) return {refusal(request, "bad request body")};
            return {reply(DemoProtocol::kPong, call, {{"t", t}})};
        }
        case DemoProtocol::kEcho:
            return {reply(DemoProtocol::kEcho, call, {{"text", body.value("text", std::string())}},
                          body.value("zip", false))};
        case DemoProtocol::kStream: {
            // The frame is built before streaming starts, so its size is checked first.
            const auto count = countOf(body, "count");
            const auto size = countOf(body, "size");
            if (!count || !size) return {refusal(request, "bad request body")};
            if (*size > DemoProtocol::kMaxStreamFrameBytes)
                return {refusal(request, "stream frame too large")};
            // The size fits std::size_t because it was capped at 1,048,576 above. The count has no
            // cap, as it never decides how much memory is used.
            stream = DemoProtocol::StreamOrder{*count, static_cast<std::size_t>(*size)};
            return {};
        }
        default:
            return {reply(DemoProtocol::kError, call,
                          {{"error", "unknown event"}, {"event", request.eventType}})};
    }
}

}  // namespace

std::vector<ReplyFrame> DemoProtocol::answer(const Request& request, int session,
                                             std::optional<StreamOrder>& stream) {
    try {
        return answerBody(request, bodyOf(request), session, stream);
    } catch (const nlohmann::json::type_error&) {
        // A refused request must not leave an order behind for the caller to start.
        stream.reset();
        return {refusal(request, "bad request body")};
    }
}

ReplyFrame DemoProtocol::push(int sequence) {
    return reply(kPush, 0, {{"push", sequence}});
}

// Repeats the alphabet: 28 bytes are a to z, then a and b. A size of 0 gives an empty payload.
Bytes DemoProtocol::streamPayload(std::size_t size) {
    Bytes payload(size);
    for (std::size_t i = 0; i < size; ++i)
        payload[i] = std::uint8_t('a' + i % 26);
    return payload;
}

}  // namespace city::demo
