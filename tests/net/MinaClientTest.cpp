/*
 * Runs a MinaClient against a scripted DemoServer over local TCP and checks both directions: how
 * the byte stream turns into messages and status reports, and what requests look like on arrival.
 * A test builds reply frames, joins them into one stream, hands it to serve() and then connects.
 * Gated scripts hold data back until the client sends a request, so the test decides when it
 * flows. What the client reads waits in the inbox until the test thread drains it into the
 * recorder, so pumpUntil and waitUntil are not interchangeable here.
 */
#include <gtest/gtest.h>

#include <asio.hpp>

#include <memory>
#include <string>
#include <vector>

#include "ClientFixture.h"
#include "DemoServer.h"
#include "OutRecorder.h"
#include "engine/scene/Log.h"
#include "net/Event.h"
#include "net/MinaClient.h"

namespace {

using city::demo::ConnectionScript;
using city::demo::DemoServer;
using city::demo::ReplyFrame;
using city::demo::ServerScript;
using Mina::Bytes;
using Mina::MinaClient;
using nettest::bytes;
using nettest::OutRecorder;
using nettest::pumpUntil;
using nettest::waitUntil;
using Message = OutRecorder::Message;
using End = ConnectionScript::End;

Bytes concat(const std::vector<ReplyFrame>& frames) {
    Bytes out;
    for (const ReplyFrame& f : frames) {
        Bytes one = city::demo::encodeReply(f);
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// The payload is passed uncompressed; a nonzero compressed flag makes encodeReply gzip it. The
// event type is an int, which lets cases pass 16-bit patterns such as 0xFFFF.
ReplyFrame frame(int eventType, int callId, Bytes payload, std::uint8_t compressed = 0) {
    ReplyFrame f;
    f.eventType = eventType;
    f.callId = callId;
    f.payload = std::move(payload);
    f.compressed = compressed;
    return f;
}

// With the defaults the whole stream is one piece, held until a request arrives, and the
// connection stays open afterwards. Tests of a loss pass End::Close or End::Reset; gate false
// sends without waiting for a request.
ConnectionScript scripted(Bytes stream, std::vector<size_t> splits = {}, bool gate = true,
                          End end = End::Keep) {
    ConnectionScript c;
    c.stream = std::move(stream);
    c.splits = std::move(splits);
    c.gate = gate;
    c.end = end;
    return c;
}

class MinaClientTest : public nettest::ClientFixture {
protected:
    // Must run before connect(), which takes the port from the server made here. With several
    // scripts the connections use them in order; a single one also serves a test that connects
    // twice.
    void serve(std::vector<ConnectionScript> connections) {
        DemoServer::Options options;
        options.script = ServerScript{std::move(connections)};
        server = std::make_unique<DemoServer>(options);
        server->start();
    }

    // Connects and drains until the connection is reported.
    void connect() { connectTo(server->port()); }

    // Asks the gated script for its next piece and waits until the client has read it.
    void nextPiece(size_t readBefore, size_t pieceSize) {
        ASSERT_GT(client->SendClientCall(50, bytes("go")), 0);
        // bytesReceived is compared with a running total, so the caller passes the sum of the
        // earlier pieces. Waiting without draining leaves the new messages queued, which
        // LocalEndTest depends on.
        ASSERT_TRUE(waitUntil([&] { return client->bytesReceived() >= readBefore + pieceSize; }));
    }
};

struct ReassemblyCase {
    const char* name;
    std::vector<ReplyFrame> frames;
    std::vector<size_t> splits;
    // Running total of messages after each piece, so it has one entry more than splits: {0, 0, 1}
    // means the frame is complete only with the third piece.
    std::vector<size_t> deliveredAfterPiece;
    std::vector<Message> expected;
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const ReassemblyCase& c, std::ostream* out) {
    *out << c.name;
}

class ReassemblyTest : public MinaClientTest,
                       public ::testing::WithParamInterface<ReassemblyCase> {};

TEST_P(ReassemblyTest, DeliversWholeFramesInArrivalOrder) {
    const ReassemblyCase& c = GetParam();
    ConnectionScript script = scripted(concat(c.frames), c.splits);
    serve({script});
    connect();
    std::vector<size_t> delivered;
    size_t read = 0;
    for (const Bytes& piece : script.pieces()) {
        // The drain below counts what this piece completed, so the client must have queued those
        // frames by the time bytesReceived includes the read.
        nextPiece(read, piece.size());
        read += piece.size();
        nettest::drainInbox();
        delivered.push_back(recorder->messages.size());
    }
    EXPECT_EQ(delivered, c.deliveredAfterPiece);
    EXPECT_EQ(recorder->messages, c.expected);
    EXPECT_EQ(client->pendingBytes(), 0u);
}

// Has to stay above kReassemblyCases, whose initialization copies it: within one source file such
// globals are initialized in order of definition.
const Bytes k40(40, 'q');

// A frame is a 12-byte header plus its payload. The frame of "xyz" takes 15 bytes, so a first
// piece of 7 ends inside its header and delivers nothing, while a first piece of 17 holds exactly
// the frame of "first" and delivers 1. Zeros are trimmed at the end of a payload only: {5, 0, 0}
// arrives as {5} and {0, 0} as empty, but {0, 5} is unchanged. Event types are read as signed
// 16-bit values, so 0x8000 becomes -32768.
const ReassemblyCase kReassemblyCases[] = {
    {"TwoFramesInOneRead",
     {frame(5, 1, bytes("abc")), frame(6, 2, bytes("de"))},
     {},
     {2},
     {{5, 1, bytes("abc")}, {6, 2, bytes("de")}}},
    {"FrameOverThreeReads", {frame(7, 3, k40)}, {5, 30}, {0, 0, 1}, {{7, 3, k40}}},
    {"HeadersSplitAcrossReads",
     {frame(8, 1, bytes("xyz")), frame(9, 2, bytes("uvw"))},
     {7, 20},
     {0, 1, 2},
     {{8, 1, bytes("xyz")}, {9, 2, bytes("uvw")}}},
    {"FrameEndingInsideASecondRead",
     {frame(1, 1, bytes("first")), frame(2, 2, k40)},
     {17, 40},
     {1, 1, 2},
     {{1, 1, bytes("first")}, {2, 2, k40}}},
    {"TrailingZeroBytesTrimmed",
     {frame(1, 1, {5, 0, 0}), frame(2, 2, {0, 0}), frame(3, 3, {0, 5}), frame(4, 4, {})},
     {},
     {4},
     {{1, 1, {5}}, {2, 2, {}}, {3, 3, {0, 5}}, {4, 4, {}}}},
    {"GzipFlagsOneAndTwoBothInflate",
     {frame(10, 1, bytes("packed one"), 1), frame(11, 2, bytes("packed two\0\0"), 2)},
     {20},
     {0, 2},
     {{10, 1, bytes("packed one")}, {11, 2, bytes("packed two")}}},
    {"EventTypeFFFFArrivesAsMinusOne",
     {frame(0xFFFF, -5, bytes("neg")), frame(0x8000, 0x7FFFFFFF, bytes("min"))},
     {},
     {2},
     {{-1, -5, bytes("neg")}, {-32768, 0x7FFFFFFF, bytes("min")}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReassemblyTest, ::testing::ValuesIn(kReassemblyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Six of the eight calls reach the server: the one before connecting and the one with a null
// buffer return -1 and send nothing. Event type -1 goes out with call id 0 and uses up no id, so
// the call after "beat" gets 3. The event type is cut to 16 bits: 0x10009 arrives as 9, and 0xFFFF
// arrives as -1 and is treated like it.
TEST_F(MinaClientTest, RequestsCarryHeaderCallIdsAndPayloads) {
    serve({scripted({})});
    EXPECT_EQ(client->SendClientCall(7, bytes("early")), -1);
    connect();
    Bytes big(1000, 'z');
    EXPECT_EQ(client->SendClientCall(7, bytes("one")), 1);
    EXPECT_EQ(client->SendClienCallByString(8, "two"), 2);
    EXPECT_EQ(client->SendClientCall(-1, bytes("beat")), 0);
    EXPECT_EQ(client->SendClientParamCall(0x10009, "low bits"), 3);
    EXPECT_EQ(client->SendClientCallWithZip(12, &big), 4);
    EXPECT_EQ(client->SendClientCallWithZip(12, nullptr), -1);
    EXPECT_EQ(client->SendClientCall(0xFFFF, {}), 0);
    ASSERT_TRUE(server->waitForRequests(6, std::chrono::seconds(10)));

    struct Expected {
        int eventType, callId, compressed;
        Bytes payload;
    };
    const std::vector<Expected> expected = {{7, 1, 0, bytes("one")},   {8, 2, 0, bytes("two")},
                                            {-1, 0, 0, bytes("beat")}, {9, 3, 0, bytes("low bits")},
                                            {12, 4, 1, big},           {-1, 0, 0, {}}};
    auto requests = server->requests();
    ASSERT_EQ(requests.size(), expected.size());
    std::int64_t now = MinaClient::localTimestamp();
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& r = requests[i];
        EXPECT_EQ(r.eventType, expected[i].eventType);
        EXPECT_EQ(r.callId, expected[i].callId);
        EXPECT_EQ(r.flag, 0);
        EXPECT_EQ(r.compressed, expected[i].compressed);
        // The length field counts bytes on the wire, so for the zipped request it is compared with
        // the compressed size, before inflating.
        EXPECT_EQ(size_t(r.length), r.payload.size());
        Bytes payload = r.compressed ? city::demo::gunzip(r.payload) : r.payload;
        EXPECT_EQ(payload, expected[i].payload);
        EXPECT_LE(std::abs(r.timestamp - now), 60'000);
    }
}

TEST_F(MinaClientTest, TimestampIsLocalWallClockReadAsUtc) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is the zone's offset from UTC in seconds. At UTC+8 it is 28800, so a time of
    // 1000000 is expected as 1028800. The slack of 2 seconds covers the two separate clock
    // readings and the integer division.
    std::int64_t expectedSeconds = std::int64_t(t) + local.tm_gmtoff;
    EXPECT_LE(std::abs(MinaClient::localTimestamp() / 1000 - expectedSeconds), 2);
}

TEST_F(MinaClientTest, ReconnectingRestartsCallIds) {
    serve({scripted({})});
    connect();
    EXPECT_EQ(client->SendClientCall(1, bytes("a")), 1);
    EXPECT_EQ(client->SendClientCall(1, bytes("b")), 2);
    ASSERT_TRUE(server->waitForRequests(2, std::chrono::seconds(10)));
    // Connects again without closing the live connection. The ids restart at 1, and replacing a
    // connection is not a loss, so no false is reported. The server's request list runs on across
    // connections, which puts the next call at index 2.
    connect();
    EXPECT_EQ(client->SendClientCall(1, bytes("c")), 1);
    ASSERT_TRUE(server->waitForRequests(3, std::chrono::seconds(10)));
    EXPECT_EQ(server->requests()[2].callId, 1);
    EXPECT_EQ(recorder->falseCount(), 0);
}

TEST_F(MinaClientTest, InQueueSendClientCallReachesTheServer) {
    serve({scripted({})});
    connect();
    Mina::Event::fireIn("SendClientCall", {std::int64_t{33}, bytes("via queue")});
    Mina::Event::processInEvents();
    ASSERT_TRUE(server->waitForRequests(1, std::chrono::seconds(10)));
    EXPECT_EQ(server->requests()[0].eventType, 33);
    EXPECT_EQ(server->requests()[0].payload, bytes("via queue"));
}

// Port 0 lets the system pick a free port. The acceptor closes on return, so a connection attempt
// to that port finds no listener.
int unusedPort() {
    asio::io_context io;
    asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
    return a.local_endpoint().port();
}

struct ConnectFailureCase {
    const char* name;
    int port;  // 0: a port nobody listens on
    const char* warning;
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const ConnectFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class ConnectFailureTest : public MinaClientTest,
                           public ::testing::WithParamInterface<ConnectFailureCase> {};

TEST_P(ConnectFailureTest, ReportsOneFalsePerAttempt) {
    engine::log::ScopedCapture capture;
    int port = GetParam().port ? GetParam().port : unusedPort();
    for (int attempt = 1; attempt <= 2; ++attempt) {
        client->ConnectServer("127.0.0.1", port);
        ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() == attempt; }));
    }
    // An extra report would come in with this drain and break the exact comparison of statuses.
    nettest::drainInbox();
    EXPECT_EQ(recorder->statuses, (std::vector<bool>{false, false}));
    bool warned = false;
    for (const auto& e : capture->entries())
        warned |=
            e.level == engine::log::Level::Warning && e.text.rfind(GetParam().warning, 0) == 0;
    EXPECT_TRUE(warned) << GetParam().warning;
    EXPECT_FALSE(client->NetIsConnect());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectFailureTest,
    ::testing::Values(ConnectFailureCase{"NobodyListening", 0, "连接服务器失败! err: "},
                      ConnectFailureCase{"PortOutOfRange", 70000, "log:ConnectServer"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MinaClientTest, ALostConnectionIsReportedOncePerAttempt) {
    engine::log::ScopedCapture capture;
    serve({scripted({}, {}, true, End::Close)});
    // Not connect(), which waits for a true status: that status may be dropped if the server
    // closes before it is drained.
    client->ConnectServer("127.0.0.1", server->port());
    ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() == 1; }));
    EXPECT_TRUE(capture->contains("log:OnDisconnected:bytesRead < 1"));
    // A second loss notice for the same connection is logged but adds no false; the next
    // ConnectServer call makes a loss reportable again.
    client->OnDisconnected("again");
    EXPECT_TRUE(capture->contains("log:OnDisconnected:again"));
    EXPECT_EQ(client->SendClientCall(3, bytes("late")), -1);
    nettest::drainInbox();
    EXPECT_EQ(recorder->falseCount(), 1);

    client->ConnectServer("127.0.0.1", server->port());
    ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() == 2; }));
    nettest::drainInbox();
    // A "true" still queued when the loss came is dropped with the queue.
    EXPECT_EQ(recorder->falseCount(), 2);
    EXPECT_FALSE(recorder->statuses.back());
}

TEST_F(MinaClientTest, AResetConnectionWithSendsInFlightIsReportedOnce) {
    engine::log::ScopedCapture capture;
    serve({scripted(bytes("x"), {}, true, End::Reset)});
    connect();
    // The trigger makes the server reset; keep writing while the loss lands.
    Bytes block(64 * 1024, 'w');
    // Writes at most 200 blocks of 64 KiB, 12.5 MiB in all, and stops earlier once the client has
    // seen the loss and returns -1. Reads and writes can both fail here, yet together they must
    // give a single false.
    for (int i = 0; i < 200 && client->SendClientCall(2, block) != -1; ++i) {
    }
    ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() >= 1; }));
    ASSERT_TRUE(waitUntil([&] { return !client->NetIsConnect(); }));
    nettest::drainInbox();
    EXPECT_EQ(recorder->falseCount(), 1);
}

TEST_F(MinaClientTest, MessagesQueuedBeforeALossAreDropped) {
    std::vector<ReplyFrame> frames = {frame(1, 1, bytes("a")), frame(2, 2, bytes("b")),
                                      frame(3, 3, bytes("c"))};
    serve({scripted(concat(frames), {}, true, End::Close)});
    connect();
    ASSERT_GT(client->SendClientCall(50, bytes("go")), 0);
    // No drain until the loss has emptied the queue, as a late physics step would.
    ASSERT_TRUE(waitUntil([&] { return !client->NetIsConnect(); }));
    ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() == 1; }));
    EXPECT_TRUE(recorder->messages.empty());
    // The true was drained in connect(), before the loss, so it is on record; the three messages
    // were still queued and went with the loss.
    EXPECT_EQ(recorder->order, (std::vector<std::string>{"status:true", "status:false"}));
}

TEST_F(MinaClientTest, TheNextConnectionParsesFromItsFirstByte) {
    Bytes whole = concat({frame(4, 9, bytes("partial frame payload"))});
    // 17 bytes are the 12-byte header and 5 of the 21 payload bytes. If they survived the loss,
    // the parser would take the first 16 bytes of the next connection as the rest of this payload.
    Bytes half(whole.begin(), whole.begin() + 17);
    serve({scripted(half, {}, false, End::Close), scripted(concat({frame(5, 1, bytes("fresh"))}))});
    client->ConnectServer("127.0.0.1", server->port());
    ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() == 1; }));
    connect();
    ASSERT_GT(client->SendClientCall(50, bytes("go")), 0);
    ASSERT_TRUE(pumpUntil([&] { return !recorder->messages.empty(); }));
    EXPECT_EQ(recorder->messages, (std::vector<Message>{{5, 1, bytes("fresh")}}));
}

struct RefusedFrameCase {
    const char* name;
    std::function<Bytes()> stream;
    const char* reason;  // part of the disconnect text
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const RefusedFrameCase& c, std::ostream* out) {
    *out << c.name;
}

class RefusedFrameTest : public MinaClientTest,
                         public ::testing::WithParamInterface<RefusedFrameCase> {};

TEST_P(RefusedFrameTest, IsAReadErrorThatDisconnects) {
    engine::log::ScopedCapture capture;
    serve({scripted(GetParam().stream())});
    connect();
    ASSERT_GT(client->SendClientCall(50, bytes("go")), 0);
    ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() == 1; }));
    EXPECT_TRUE(recorder->messages.empty());
    bool logged = false;
    for (const auto& e : capture->entries())
        logged |= e.level == engine::log::Level::Error &&
                  e.text.rfind("log:OnDisconnected:", 0) == 0 &&
                  e.text.find(GetParam().reason) != std::string::npos;
    EXPECT_TRUE(logged) << GetParam().reason;
    EXPECT_FALSE(client->NetIsConnect());
}

// Overrides just the length field on the wire; the payload stays "tiny", so the client has to
// refuse the frame from its header, without waiting for more bytes.
ReplyFrame withLength(std::int32_t length) {
    ReplyFrame f = frame(1, 1, bytes("tiny"));
    f.lengthField = length;
    return f;
}

// The bound is 64 << 20 = 67108864 bytes, and the second case claims one more. The third sends a
// run of equal bytes, which gzip shrinks far below the bound, so the length check passes and
// inflating is what fails.
const RefusedFrameCase kRefusedFrames[] = {
    {"NegativeLength", [] { return concat({withLength(-1)}); }, "negative frame length -1"},
    {"LengthOver64MiB", [] { return concat({withLength((64 << 20) + 1)}); }, "exceeds"},
    {"PayloadInflatingPast64MiB",
     [] { return concat({frame(1, 1, Bytes((64u << 20) + 1, 1), 1)}); }, "inflates past"},
    {"CorruptGzip",
     [] {
         // Encoded as an uncompressed frame and flagged afterwards, byte 5 of the header being the
         // compression flag. Passing the flag to frame() would make encodeReply produce valid
         // gzip.
         Bytes raw = concat({frame(1, 1, bytes("not gzip at all"))});
         raw[5] = 1;
         return raw;
     },
     "gzip decompress"},
};

INSTANTIATE_TEST_SUITE_P(Cases, RefusedFrameTest, ::testing::ValuesIn(kRefusedFrames),
                         [](const auto& info) { return std::string(info.param.name); });

struct BoundCase {
    const char* name;
    std::size_t size;  // of the payload as delivered (inflated when compressed)
    std::uint8_t compressed;
    const char* reason;  // null when the frame is delivered
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const BoundCase& c, std::ostream* out) {
    *out << c.name;
}

class FrameBoundTest : public MinaClientTest, public ::testing::WithParamInterface<BoundCase> {};

// The bound itself is a legal size on the wire and after inflating; one byte more is not.
TEST_P(FrameBoundTest, TheBoundIsAcceptedAndOneByteMoreRefused) {
    const BoundCase& c = GetParam();
    Bytes payload(c.size);
    for (std::size_t i = 0; i < payload.size(); ++i)
        payload[i] = std::uint8_t(1 + i % 251);  // never zero, so nothing is trimmed
    engine::log::ScopedCapture capture;
    // The second frame shows that the parser finds the next header right after a payload of the
    // largest size. After a refusal it must not be delivered either.
    serve({scripted(concat({frame(3, 9, payload, c.compressed), frame(4, 10, bytes("next"))}))});
    connect();
    ASSERT_GT(client->SendClientCall(50, bytes("go")), 0);
    if (c.reason) {
        ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() == 1; }));
        EXPECT_TRUE(recorder->messages.empty());
        bool logged = false;
        for (const auto& e : capture->entries())
            logged |= e.text.rfind("log:OnDisconnected:", 0) == 0 &&
                      e.text.find(c.reason) != std::string::npos;
        EXPECT_TRUE(logged) << c.reason;
        return;
    }
    // Stopping on a false as well makes a wrong refusal fail at once instead of after the 60
    // second guard.
    ASSERT_TRUE(
        pumpUntil([&] { return recorder->messages.size() == 2 || recorder->falseCount() > 0; },
                  std::chrono::seconds(60)));
    ASSERT_EQ(recorder->messages.size(), 2u) << "refused at the bound";
    EXPECT_EQ(recorder->messages[0].eventType, 3);
    EXPECT_TRUE(recorder->messages[0].payload == payload) << recorder->messages[0].payload.size();
    EXPECT_EQ(recorder->messages[1], (Message{4, 10, bytes("next")}));
    EXPECT_EQ(recorder->falseCount(), 0);
    EXPECT_TRUE(client->NetIsConnect());
}

constexpr std::size_t k64MiB = std::size_t(64) << 20;

// The reason tells which check refused. A raw frame fails on its length field; the zipped one
// repeats every 251 bytes, is far smaller on the wire and fails while inflating.
INSTANTIATE_TEST_SUITE_P(Cases, FrameBoundTest,
                         ::testing::Values(BoundCase{"Raw64MiB", k64MiB, 0, nullptr},
                                           BoundCase{"Raw64MiBAndOne", k64MiB + 1, 0, "exceeds"},
                                           BoundCase{"Inflated64MiB", k64MiB, 1, nullptr},
                                           BoundCase{"Inflated64MiBAndOne", k64MiB + 1, 1,
                                                     "inflates past"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MinaClientTest, OnlyOneClientAtATimeAndANewOneAfterDestroy) {
    engine::log::ScopedCapture capture;
    EXPECT_EQ(MinaClient::app(), client);
    try {
        MinaClient::create();
        ADD_FAILURE() << "a second client was made";
    } catch (const std::logic_error& e) {
        EXPECT_STREQ(e.what(), "Only one instance of MinaClient!");
    }
    // destroy() gives up the single slot and the event handler although this test still holds the
    // object. deregisterIn returns false because no handler is left to remove, and it needs the
    // object, so the pointer is released after it.
    client->destroy();
    EXPECT_TRUE(capture->contains("MinaClient::destroy()"));
    EXPECT_EQ(MinaClient::app(), nullptr);
    EXPECT_FALSE(Mina::Event::deregisterIn("SendClientCall", *client, "SendClientCall"));
    client.reset();

    client = MinaClient::create();
    EXPECT_EQ(MinaClient::app(), client);
    serve({scripted(concat({frame(2, 1, bytes("after"))}))});
    connect();
    ASSERT_EQ(client->SendClientCall(50, bytes("go")), 1);
    ASSERT_TRUE(pumpUntil([&] { return !recorder->messages.empty(); }));
    EXPECT_EQ(recorder->messages[0], (Message{2, 1, bytes("after")}));
}

}  // namespace

namespace {

struct LocalEndCase {
    const char* name;
    void (MinaClient::*end)();
    size_t deliveredAfter;  // of the two messages read but not yet drained
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const LocalEndCase& c, std::ostream* out) {
    *out << c.name;
}

class LocalEndTest : public MinaClientTest, public ::testing::WithParamInterface<LocalEndCase> {};

TEST_P(LocalEndTest, EndsTheConnectionWithoutALossReport) {
    Bytes stream = concat({frame(1, 1, bytes("a")), frame(2, 2, bytes("b"))});
    serve({scripted(stream)});
    connect();
    // Waits until both messages are read but leaves them queued, so the later drain shows whether
    // ending the connection kept or dropped them.
    nextPiece(0, stream.size());
    (client.get()->*GetParam().end)();
    EXPECT_FALSE(client->NetIsConnect());
    EXPECT_EQ(client->SendClientCall(1, bytes("after")), -1);
    nettest::drainInbox();
    EXPECT_EQ(recorder->messages.size(), GetParam().deliveredAfter);
    EXPECT_EQ(recorder->falseCount(), 0);
    // The client can connect again afterwards.
    connect();
    EXPECT_EQ(client->SendClientCall(1, bytes("again")), 1);
}

// Close() leaves the queued messages for delivery, so both arrive; reset() empties the queue, so 0
// arrive.
INSTANTIATE_TEST_SUITE_P(Cases, LocalEndTest,
                         ::testing::Values(LocalEndCase{"Close", &MinaClient::Close, 2},
                                           LocalEndCase{"Reset", &MinaClient::reset, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
