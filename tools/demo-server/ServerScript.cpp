/*
 * Turns a JSON text into per-connection scripts of raw bytes and decides how those bytes are cut
 * up. fromJson() encodes the described frames and messages with the WireFrames functions into one
 * stream per connection, forConnection() picks a script by connection index, and pieces() cuts its
 * stream. Bad JSON or hex of odd length ends in an exception.
 */
#include "ServerScript.h"

#include "engine/io/JsonText.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace city::demo {
namespace {

Bytes fromHex(const std::string& hex) {
    if (hex.size() % 2) throw std::invalid_argument("odd hex length");
    Bytes out;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        out.push_back(std::uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
}

// hex wins when both keys are given; with neither, the payload is empty.
Bytes payloadOf(const nlohmann::json& j) {
    if (j.contains("hex")) return fromHex(j["hex"].get<std::string>());
    return bytesOf(j.value("text", std::string()));
}

void append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

}  // namespace

// Sorting lets one pass do the cutting. Cuts at 0, repeated, or at or past the end are skipped, so
// no piece is empty. Ten bytes with splits 7, 3, 3 and 12 give pieces of 3, 4 and 3 bytes; an
// empty stream gives none.
std::vector<Bytes> ConnectionScript::pieces() const {
    std::vector<std::size_t> cuts = splits;
    std::sort(cuts.begin(), cuts.end());
    std::vector<Bytes> out;
    std::size_t from = 0;
    for (std::size_t cut : cuts) {
        if (cut <= from || cut >= stream.size()) continue;
        out.emplace_back(stream.begin() + std::ptrdiff_t(from),
                         stream.begin() + std::ptrdiff_t(cut));
        from = cut;
    }
    if (from < stream.size()) out.emplace_back(stream.begin() + std::ptrdiff_t(from), stream.end());
    return out;
}

// The pointer leads into connections, so it holds until that vector changes; null means there is
// no script at all.
const ConnectionScript* ServerScript::forConnection(std::size_t index) const {
    if (connections.empty()) return nullptr;
    return &connections[std::min(index, connections.size() - 1)];
}

ServerScript ServerScript::fromJson(const std::string& text) {
    std::string error;
    auto parsed = engine::io::JsonText::parse(text, &error);
    if (!parsed) throw std::runtime_error("server script: " + error);
    const nlohmann::json& doc = *parsed;
    ServerScript script;
    for (const auto& c : doc.at("connections")) {
        ConnectionScript conn;
        // The stream order is fixed as frames, short messages, then raw hex, whatever order the
        // JSON keys have.
        for (const auto& f : c.value("frames", nlohmann::json::array())) {
            ReplyFrame frame;
            frame.eventType = f.value("event", 0);
            frame.callId = f.value("call", 0);
            frame.flag = std::uint8_t(f.value("flag", 0));
            frame.compressed = std::uint8_t(f.value("zip", 0));
            frame.payload = payloadOf(f);
            // Set just when the key is present, because 0 and -1 are lengths a script can ask for.
            if (f.contains("length")) frame.lengthField = f["length"].get<std::int32_t>();
            append(conn.stream, encodeReply(frame));
        }
        for (const auto& m : c.value("short", nlohmann::json::array())) {
            Bytes body = payloadOf(m);
            // Code 7 with the text hi becomes 04 00 07 00 68 69: the length counts the code's two
            // bytes too.
            append(conn.stream,
                   encodeShortFrame(shortMessage(std::uint16_t(m.value("code", 0)),
                                                 std::string(body.begin(), body.end()))));
        }
        if (c.contains("hex")) append(conn.stream, fromHex(c["hex"].get<std::string>()));
        conn.splits = c.value("splits", std::vector<std::size_t>{});
        conn.gate = c.value("gate", true);
        std::string end = c.value("end", std::string("close"));
        // A word other than reset or keep counts as close.
        conn.end = end == "reset"  ? ConnectionScript::End::Reset
                   : end == "keep" ? ConnectionScript::End::Keep
                                   : ConnectionScript::End::Close;
        script.connections.push_back(std::move(conn));
    }
    return script;
}

}  // namespace city::demo
