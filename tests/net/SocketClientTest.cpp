/*
 * Tests the short-frame socket path in three stages: cutting frames out of a byte stream, a
 * SocketClient talking to a DemoServer on loopback, and the event queue fed by several threads.
 * Results from the client's I/O thread arrive as pairs of code and buffer on NetworkManager's
 * static queue, where next() waits for them. That queue and Mina::Event outlive a test, so the
 * fixture clears both before and after. A test with a server calls serve() first, then connect(),
 * which needs the server's port, and then trigger() to make the scripted bytes flow.
 */
#include <gtest/gtest.h>

#include <asio.hpp>

#include <memory>
#include <string>
#include <vector>

#include "DemoServer.h"
#include "OutRecorder.h"
#include "engine/scene/Log.h"
#include "net/Event.h"
#include "net/NetworkManager.h"
#include "net/Protocal.h"
#include "net/SocketClient.h"

namespace {

using city::ByteBuffer;
using city::NetworkManager;
using city::Protocal;
using city::SocketClient;
using city::demo::ConnectionScript;
using city::demo::DemoServer;
using End = ConnectionScript::End;
using Bytes = ByteBuffer::Bytes;

// Joins the encoded frames into one run with no gaps, so the split points given to serve() can
// fall inside a frame or its length. Code 7 with "abc" takes 7 bytes: two of length, two of code,
// three of body.
Bytes shortFrames(const std::vector<std::pair<int, std::string>>& messages) {
    Bytes out;
    for (const auto& [code, body] : messages) {
        Bytes one = city::demo::encodeShortFrame(city::demo::shortMessage(code, body));
        out.insert(out.end(), one.begin(), one.end());
    }
    return out;
}

// Frames are cut while more than two bytes are unread: only an empty frame
// ever waits, and only until the next bytes arrive.
TEST(ShortFrameStreamTest, AFrameIsCutOnlyWhileMoreThanTwoBytesAreUnread) {
    struct Case {
        const char* what;
        std::vector<Bytes> reads;
        std::vector<std::string> frames;
        size_t pending;
    };
    // Traced for the third case: {0, 0} leaves two bytes, which is not more than two, so nothing
    // is cut. The next read makes six; the empty frame goes, four remain, and the message is cut
    // as well, leaving 0 pending.
    const Case cases[] = {
        {"a bare empty frame waits", {{0, 0}}, {}, 2},
        {"an empty frame split over reads waits", {{0}, {0}}, {}, 2},
        {"an empty frame goes with the next bytes", {{0, 0}, {2, 0, 7, 0}}, {"", "7"}, 0},
        {"an empty frame inside a read goes", {{0, 0, 2, 0, 7, 0}}, {"", "7"}, 0},
        {"a message never waits", {{2, 0, 7, 0}}, {"7"}, 0},
        {"a message split after its length never waits", {{2, 0}, {7, 0}}, {"7"}, 0},
    };
    for (const Case& c : cases) {
        Mina::FrameStream<city::ShortFrame> stream;
        std::vector<std::string> frames;
        for (const Bytes& read : c.reads)
            stream.append(read.data(), read.size(),
                          [&frames](const std::uint8_t*, const std::uint8_t* payload, size_t n) {
                              std::string text;
                              // Steps by two because a code is two bytes, low byte first: payload
                              // {7, 0} becomes "7". An empty payload becomes "", which is still
                              // pushed and so still counts as a frame.
                              for (size_t i = 0; i < n; i += 2)
                                  text += std::to_string(payload[i]);
                              frames.push_back(text);
                          });
        EXPECT_EQ(frames, c.frames) << c.what;
        EXPECT_EQ(stream.pendingBytes(), c.pending) << c.what;
    }
}

class SocketClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        NetworkManager::clearEvents();
        Mina::Event::clear();
        Mina::Event::clearFiredEvents();
        socket = std::make_unique<SocketClient>();
        socket->OnRegister();
    }
    void TearDown() override {
        // The client goes before the server, and the clearing comes last, so whatever the shutdown
        // queues is dropped instead of reaching the next test.
        socket.reset();
        server.reset();
        NetworkManager::clearEvents();
        Mina::Event::clear();
        Mina::Event::clearFiredEvents();
    }

    void serve(Bytes stream, std::vector<size_t> splits = {}, End end = End::Keep) {
        ConnectionScript c;
        c.stream = std::move(stream);
        c.splits = std::move(splits);
        c.end = end;
        DemoServer::Options options;
        // Port 0 lets the system pick a free port; connect() asks the server which one it got.
        options.shortPort = 0;
        options.shortScript = city::demo::ServerScript{{c}};
        server = std::make_unique<DemoServer>(options);
        server->start();
    }

    // Takes the next queued pair, waiting for the I/O thread to queue it.
    NetworkManager::SocketEvent next() {
        // The result of the wait is not checked here. The starting code of -1 matches no code the
        // tests expect, so a wait that runs out shows up in the caller's comparison.
        NetworkManager::SocketEvent event{-1, nullptr};
        nettest::waitUntil([&] { return NetworkManager::takeEvent(event); });
        return event;
    }

    // Takes the Connect pair off the queue, so the caller's next() starts with whatever follows
    // it. It returns void because the ASSERT macros require that.
    void connect() {
        socket->ConnectServer("127.0.0.1", server->shortPort());
        auto event = next();
        ASSERT_EQ(event.first, Protocal::Connect);
        ASSERT_TRUE(event.second);
        EXPECT_TRUE(event.second->ToBytes().empty());
    }

    // Builds a new buffer per call, since SendMessage closes the one it is given.
    void trigger() {
        ByteBuffer b;
        b.WriteShort(1);
        socket->SendMessage(b);
    }

    std::unique_ptr<SocketClient> socket;
    std::unique_ptr<DemoServer> server;
};

TEST_F(SocketClientTest, MessagesAreQueuedWithTheirCodeReadOff) {
    // The frames are 7, 4 and 5 bytes long. The first split separates the two bytes of the first
    // length, so that frame has to be put together from two reads. Two splits make three pieces,
    // hence three triggers.
    serve(shortFrames({{7, "abc"}, {8, ""}, {0xFFFF, "z"}}), {1, 8});
    connect();
    for (int i = 0; i < 3; ++i)
        trigger();
    auto first = next();
    EXPECT_EQ(first.first, 7);
    EXPECT_EQ(first.second->position(), 2u);  // the scripts read on after the code
    EXPECT_EQ(first.second->ReadByte(), 'a');
    auto second = next();
    EXPECT_EQ(second.first, 8);
    // ToBytes gives the whole buffer, code included, although the read position is already past
    // the code.
    EXPECT_EQ(second.second->ToBytes(), (Bytes{8, 0}));
    auto third = next();
    // The code is read as unsigned: 0xFFFF arrives as 65535 and not as -1.
    EXPECT_EQ(third.first, 0xFFFF);
    EXPECT_EQ(NetworkManager::pendingEvents(), 0u);
}

TEST_F(SocketClientTest, SentBuffersGoOutAsOneFrameAndAreClosed) {
    serve({});
    connect();
    ByteBuffer message;
    message.WriteShort(5);
    message.WriteString("hi");
    socket->SendMessage(message);
    EXPECT_TRUE(message.isClosed());
    ASSERT_TRUE(server->waitForShortRequests(1, std::chrono::seconds(10)));
    // WriteShort(5) gives 5, 0 and WriteString gives a two-byte length, 2, 0, before the
    // characters. The recorded request does not include the frame's own length.
    EXPECT_EQ(server->shortRequests()[0], (Bytes{5, 0, 2, 0, 'h', 'i'}));
}

struct LossCase {
    const char* name;
    End end;
    int code;
    const char* logged;  // part of the error text
};

// The case's name in test output (the default printer dumps its bytes).
void PrintTo(const LossCase& c, std::ostream* out) {
    *out << c.name;
}

class SocketLossTest : public SocketClientTest, public ::testing::WithParamInterface<LossCase> {};

TEST_P(SocketLossTest, QueuesTheLossCodeInItsOwnBuffer) {
    engine::log::ScopedCapture capture;
    // One byte of a header, sent when asked; then the connection ends.
    serve({1}, {}, GetParam().end);
    connect();
    trigger();
    auto loss = next();
    EXPECT_EQ(loss.first, GetParam().code);
    ASSERT_TRUE(loss.second);
    // The code travels twice, as the pair's first member and as a short inside the buffer. Unlike
    // in a message, it has not been read off here.
    EXPECT_EQ(loss.second->ReadShort(), GetParam().code);
    EXPECT_FALSE(socket->isConnected());
    // The loss is logged right after it is queued.
    EXPECT_TRUE(nettest::waitUntil([&] {
        // rfind from position 0 can match only at the start, so this is a prefix test. Both parts
        // must be found in the same log entry.
        for (const auto& text : capture->texts())
            if (text.rfind("Connection was closed by the server:>", 0) == 0 &&
                text.find(GetParam().logged) != std::string::npos)
                return true;
        return false;
    })) << GetParam().logged;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SocketLossTest,
    ::testing::Values(LossCase{"OrderlyClose", End::Close, Protocal::Disconnect,
                               "bytesRead < 1 Distype:>Disconnect"},
                      LossCase{"Reset", End::Reset, Protocal::Exception, " Distype:>Exception"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SocketClientTest, AFrameTooShortForACodeIsAnException) {
    // Length 1 and a single payload byte, 9. Three unread bytes are enough for the frame to be
    // cut, but a code needs two bytes of payload.
    serve({1, 0, 9});
    connect();
    trigger();
    EXPECT_EQ(next().first, Protocal::Exception);
}

TEST_F(SocketClientTest, ARefusedConnectIsReportedAsAnException) {
    int port;
    {
        // Binds to get a port number from the system; leaving the block closes the acceptor, so
        // nothing is listening there when the client connects.
        asio::io_context io;
        asio::ip::tcp::acceptor a(io, {asio::ip::make_address("127.0.0.1"), 0});
        port = a.local_endpoint().port();
    }
    socket->ConnectServer("127.0.0.1", port);
    EXPECT_EQ(next().first, Protocal::Exception);
}

TEST_F(SocketClientTest, AConnectThatCannotStartIsOnlyLogged) {
    engine::log::ScopedCapture capture;
    // 70000 is above 65535, the highest port. The error is expected before ConnectServer returns,
    // so the checks below do not wait.
    socket->ConnectServer("127.0.0.1", 70000);
    EXPECT_TRUE(capture->contains("port 70000 is out of range"));
    EXPECT_EQ(NetworkManager::pendingEvents(), 0u);
}

TEST_F(SocketClientTest, SendingWhileDisconnectedReportsThroughTheMainQueue) {
    nettest::OutRecorder recorder;
    ByteBuffer message;
    message.WriteShort(1);
    socket->SendMessage(message);
    // The status reaches the recorder once the main queue is run, so this must come before the
    // check.
    nettest::drainInbox();
    EXPECT_EQ(recorder.statuses, (std::vector<bool>{false}));
}

TEST(NetworkManagerQueueTest, PairsFromManyThreadsComeOutInEachThreadsOrder) {
    NetworkManager::clearEvents();
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // The thread and its item number share one code: item 37 of thread 2 is 20037, taken
            // apart below by / and % 10000. This holds while kEach stays below 10000.
            for (int i = 0; i < kEach; ++i)
                NetworkManager::AddEvent(t * 10000 + i, std::make_shared<ByteBuffer>());
        });
    std::vector<int> next(kThreads, 0);
    int taken = 0;
    NetworkManager::SocketEvent event;
    // Takes pairs while the producers are still adding. No order is expected between threads, only
    // within each one, which next[t] tracks.
    while (taken < kThreads * kEach) {
        if (!NetworkManager::takeEvent(event)) continue;
        ++taken;
        int t = event.first / 10000;
        EXPECT_EQ(event.first % 10000, next[t]++);
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_FALSE(NetworkManager::takeEvent(event));
}

}  // namespace
