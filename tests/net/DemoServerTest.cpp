/*
 * Runs the client against a demo server in the same process over a loopback socket, and checks
 * what comes back. The fixture connects the two before each test; the test sends a request and
 * pumps the client's inbox into the recorder until the wanted messages are there. The tests at the
 * end need no connection and check the server's script reader and request limits directly.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

#include "ClientFixture.h"
#include "DemoProtocol.h"
#include "DemoServer.h"
#include "OutRecorder.h"
#include "ServerScript.h"
#include "WireFrames.h"
#include "net/Event.h"
#include "net/MinaClient.h"

namespace {

using city::demo::DemoProtocol;
using city::demo::DemoServer;
using Mina::MinaClient;
using nettest::OutRecorder;

class DemoServerTest : public nettest::ClientFixture {
protected:
    // The base comes first because connectTo uses the client and recorder it creates. A failed
    // connection is a fatal failure: the test body is skipped, but TearDown still runs.
    void SetUp() override {
        ClientFixture::SetUp();
        DemoServer::Options options;
        options.pushMillis = 5;
        server = std::make_unique<DemoServer>(options);
        server->start();
        connectTo(server->port());
    }
    void TearDown() override {
        client->destroy();
        ClientFixture::TearDown();
    }

    // The first reply to `callId` (pushes have call id 0), as JSON.
    nlohmann::json replyTo(int callId, int* eventType = nullptr) {
        const OutRecorder::Message* found = nullptr;
        EXPECT_TRUE(nettest::pumpUntil([&] {
            for (const auto& m : recorder->messages)
                if (m.callId == callId) found = &m;
            return found != nullptr;
        }));
        // After a timeout the failure is already recorded; the caller gets a null JSON value and
        // its eventType is left as it was.
        if (!found) return {};
        if (eventType) *eventType = int(found->eventType);
        return nlohmann::json::parse(found->payload.begin(), found->payload.end());
    }
};

// The reply is compared as parsed JSON, so key order does not matter; replyEvent is separate
// because it can differ from eventType, as when a ping is answered with kPong.
struct ExchangeCase {
    const char* name;
    int eventType;
    std::string request;
    bool zipped;
    int replyEvent;
    nlohmann::json reply;
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const ExchangeCase& c, std::ostream* out) {
    *out << c.name;
}

class DemoExchangeTest : public DemoServerTest,
                         public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(DemoExchangeTest, AnswersTheRequest) {
    const ExchangeCase& c = GetParam();
    Mina::Bytes body(c.request.begin(), c.request.end());
    int callId = c.zipped ? client->SendClientCallWithZip(c.eventType, &body)
                          : client->SendClientCall(c.eventType, body);
    // Each case has a new client, so its first call gets id 1.
    ASSERT_EQ(callId, 1);
    int replyEvent = 0;
    EXPECT_EQ(replyTo(callId, &replyEvent), c.reply);
    EXPECT_EQ(replyEvent, c.replyEvent);
}

// A string for t and a count of 1e300 are bad bodies, but a size of 100000000000 is a whole number
// and is refused as too large. The body 5 is valid JSON without fields, and the login answers with
// the name guest.
const ExchangeCase kExchanges[] = {
    {"Login",
     DemoProtocol::kLogin,
     R"({"name":"mayor"})",
     false,
     DemoProtocol::kLogin,
     {{"ok", true}, {"name", "mayor"}, {"session", 0}}},
    {"Ping", DemoProtocol::kPing, R"({"t":42})", false, DemoProtocol::kPong, {{"t", 42}}},
    {"EchoPlain",
     DemoProtocol::kEcho,
     R"({"text":"harbour"})",
     false,
     DemoProtocol::kEcho,
     {{"text", "harbour"}}},
    {"EchoZippedBothWays",
     DemoProtocol::kEcho,
     R"({"text":"docks","zip":true})",
     true,
     DemoProtocol::kEcho,
     {{"text", "docks"}}},
    {"UnknownEvent",
     77,
     "{}",
     false,
     DemoProtocol::kError,
     {{"error", "unknown event"}, {"event", 77}}},
    {"BodyNotAnObject",
     DemoProtocol::kLogin,
     "5",
     false,
     DemoProtocol::kLogin,
     {{"ok", true}, {"name", "guest"}, {"session", 0}}},
    {"FieldOfTheWrongType",
     DemoProtocol::kPing,
     R"({"t":"soon"})",
     false,
     DemoProtocol::kError,
     {{"error", "bad request body"}, {"event", DemoProtocol::kPing}}},
    {"StreamCountNotAWholeNumber",
     DemoProtocol::kStream,
     R"({"count":1e300,"size":8})",
     false,
     DemoProtocol::kError,
     {{"error", "bad request body"}, {"event", DemoProtocol::kStream}}},
    {"StreamFrameTooLarge",
     DemoProtocol::kStream,
     R"({"count":1,"size":100000000000})",
     false,
     DemoProtocol::kError,
     {{"error", "stream frame too large"}, {"event", DemoProtocol::kStream}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, DemoExchangeTest, ::testing::ValuesIn(kExchanges),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DemoServerTest, PushesFollowALogin) {
    ASSERT_EQ(client->SendClienCallByString(DemoProtocol::kLogin, R"({"name":"a"})"), 1);
    ASSERT_TRUE(nettest::pumpUntil([&] {
        int pushes = 0;
        for (const auto& m : recorder->messages)
            pushes += m.eventType == DemoProtocol::kPush;
        return pushes >= 2;
    }));
    std::vector<int> sequence;
    for (const auto& m : recorder->messages)
        if (m.eventType == DemoProtocol::kPush) {
            EXPECT_EQ(m.callId, 0);
            sequence.push_back(
                nlohmann::json::parse(m.payload.begin(), m.payload.end())["push"].get<int>());
        }
    EXPECT_EQ(sequence[0], 1);
    EXPECT_EQ(sequence[1], 2);
}

TEST_F(DemoServerTest, StreamsTheOrderedFrames) {
    ASSERT_EQ(client->SendClienCallByString(DemoProtocol::kStream, R"({"count":500,"size":300})"),
              1);
    // No login is sent here, so no pushes mix with the frames and the total can be compared
    // exactly.
    ASSERT_TRUE(nettest::pumpUntil([&] { return recorder->messages.size() >= 500; }));
    EXPECT_EQ(recorder->messages.size(), 500u);
    for (const auto& m : recorder->messages) {
        EXPECT_EQ(m.eventType, DemoProtocol::kStreamData);
        EXPECT_EQ(m.payload, DemoProtocol::streamPayload(300));
    }
}

TEST(ServerScriptTest, ReadsFramesRawBytesAndSplitsFromJson) {
    auto script = city::demo::ServerScript::fromJson(R"({"connections":[
        {"frames":[{"event":-1,"call":2,"zip":0,"text":"hi"}], "hex":"0a0b",
         "splits":[5,100], "gate":false, "end":"reset"},
        {"short":[{"code":7,"text":"x"}], "end":"keep"}]})");
    ASSERT_EQ(script.connections.size(), 2u);
    const auto& first = script.connections[0];
    // A big-endian length of 2, two zero bytes, event -1 as FF FF, call id 2 and the text make 14
    // bytes; the two hex bytes follow without a header.
    Mina::Bytes expected = {0, 0, 0, 2, 0, 0, 0xFF, 0xFF, 0, 0, 0, 2, 'h', 'i', 0x0A, 0x0B};
    EXPECT_EQ(first.stream, expected);
    // Of the splits only 5 falls inside the 16 bytes, so the stream is cut once, into 5 and 11;
    // 100 adds no empty piece.
    auto pieces = first.pieces();
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(pieces[0].size(), 5u);
    EXPECT_FALSE(first.gate);
    EXPECT_EQ(first.end, city::demo::ConnectionScript::End::Reset);
    // The short form is little-endian: 3 counts the two bytes of the code and the one of text.
    EXPECT_EQ(script.connections[1].stream, (Mina::Bytes{3, 0, 7, 0, 'x'}));
    // A connection past the end of the list gets the last script.
    EXPECT_EQ(script.forConnection(5), &script.connections[1]);
}

// Oversized requests end the connection at once: neither the announced length
// nor an inflating body may grow the server past the client's own frame limit.
TEST(DemoWireTest, RefusesRequestsPastTheFrameLimit) {
    using city::demo::kMaxRequestBytes;
    // Only a header is passed, so the throw shows that the length is refused before a payload byte
    // is there.
    Mina::Bytes header(20, 0);
    const auto announced = std::uint32_t(kMaxRequestBytes + 1);
    for (int i = 0; i < 4; ++i)
        header[std::size_t(i)] = std::uint8_t(announced >> (24 - 8 * i));
    EXPECT_THROW(city::demo::takeRequests(header), std::runtime_error);

    // Equal bytes pack far below the limit, so the check has to act on the inflated size, here one
    // byte too many.
    Mina::Bytes zeros(kMaxRequestBytes + 1, 0);
    Mina::Bytes bomb = city::demo::gzip(zeros);
    zeros = {};
    EXPECT_THROW(city::demo::gunzip(bomb), std::runtime_error);
    Mina::Bytes small = city::demo::gzip(Mina::Bytes(1000, 7));
    EXPECT_EQ(city::demo::gunzip(small), Mina::Bytes(1000, 7));
}

TEST(ServerScriptTest, ABrokenScriptIsAClearError) {
    // The JSON library's own parse error is not a runtime_error and would escape the catch below,
    // failing the test.
    try {
        city::demo::ServerScript::fromJson(R"({"connections": [)");
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("server script: "), std::string::npos) << e.what();
    }
}

}  // namespace
