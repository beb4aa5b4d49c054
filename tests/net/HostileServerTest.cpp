#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "ClientFixture.h"
#include "DemoServer.h"
#include "OutRecorder.h"
#include "engine/scene/Log.h"
#include "net/Event.h"
#include "net/MinaClient.h"
#include "net/ServerFrame.h"
#include "support/HeapMeter.h"

namespace {

using Mina::Bytes;
using Mina::MinaClient;
using nettest::OutRecorder;
using nettest::pumpUntil;
using nettest::waitUntil;

// A loopback peer that runs one behaviour on the first connection, on a
// thread of its own; stopping wakes it from any wait.
class RawServer {
public:
    using Behaviour = std::function<void(RawServer&, int socket)>;

    explicit RawServer(Behaviour behaviour) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size);
        ::listen(listener_, 1);
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, behaviour] {
            int peer = ::accept(listener_, nullptr, nullptr);
            if (peer < 0) return;
            behaviour(*this, peer);
            ::close(peer);
        });
    }
    ~RawServer() {
        stop();
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }
    int port() const { return port_; }

    void stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        wake_.notify_all();
    }
    // False once stopped.
    bool pause(std::chrono::milliseconds time) {
        std::unique_lock lock(mutex_);
        return !wake_.wait_for(lock, time, [this] { return stopped_; });
    }
    // Takes what the client sent so far without waiting.
    void drain(int socket) {
        std::uint8_t buffer[4096];
        ssize_t n;
        while ((n = ::recv(socket, buffer, sizeof buffer, MSG_DONTWAIT)) > 0)
            requestBytes += static_cast<std::size_t>(n);
    }

    std::atomic<std::size_t> requestBytes{0};

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopped_ = false;
};

Bytes header(std::uint32_t length, std::int16_t eventType = 7, std::int32_t callId = 1) {
    Bytes h(Mina::ServerFrame::kHeaderSize, 0);
    Mina::writeBE32(h.data(), length);
    Mina::writeBE16(h.data() + 6, static_cast<std::uint16_t>(eventType));
    Mina::writeBE32(h.data() + 8, static_cast<std::uint32_t>(callId));
    return h;
}

void sendAll(int socket, const Bytes& bytes) {
    for (std::size_t at = 0; at < bytes.size();) {
        ssize_t n = ::send(socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
        if (n <= 0) return;
        at += static_cast<std::size_t>(n);
    }
}

class HostileServerTest : public nettest::ClientFixture {
protected:
    void SetUp() override {
        engine::log::setConsole(false);
        ClientFixture::SetUp();
    }

    // After whatever the hostile peer did, the same client talks to a good
    // server: it connects and its request arrives.
    void expectUsableAfterwards() {
        city::demo::DemoServer good({});
        good.start();
        connectTo(good.port());
        EXPECT_EQ(client->pendingBytes(), 0u);
        EXPECT_GT(client->SendClientCall(3, nettest::bytes("after")), 0);
        EXPECT_TRUE(good.waitForRequests(1, std::chrono::seconds(10)));
        good.stop();
    }
};

// One byte a second: the frame stays pending on the I/O thread while the main
// thread keeps draining and sending; a close does not wait for the frame.
TEST_F(HostileServerTest, AServerSendingOneByteASecondBlocksNothing) {
    Bytes frame = header(64);
    frame.resize(frame.size() + 64, 'p');
    RawServer server([&](RawServer& self, int socket) {
        for (std::uint8_t byte : frame) {
            sendAll(socket, {byte});
            self.drain(socket);
            if (!self.pause(std::chrono::seconds(1))) return;
        }
    });
    connectTo(server.port());
    ASSERT_TRUE(pumpUntil([&] { return client->bytesReceived() >= 2; }));
    EXPECT_EQ(client->pendingBytes(), client->bytesReceived());
    EXPECT_TRUE(recorder->messages.empty());
    EXPECT_GT(client->SendClientCall(5, nettest::bytes("ping")), 0);
    // The request (20-byte header and payload) reaches the peer mid-frame.
    EXPECT_TRUE(pumpUntil([&] { return server.requestBytes >= 24; }));
    EXPECT_TRUE(client->NetIsConnect());
    client->Close();
    EXPECT_FALSE(client->NetIsConnect());
    server.stop();
    expectUsableAfterwards();
}

TEST_F(HostileServerTest, AServerClosingMidFrameIsOneLossAndNoMessage) {
    engine::log::ScopedCapture log;
    RawServer server([](RawServer&, int socket) {
        Bytes part = header(100);
        part.resize(part.size() + 40, 'h');
        sendAll(socket, part);
    });
    // The loss can come before the connect is drained, which then drops its report.
    client->ConnectServer("127.0.0.1", server.port());
    ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() == 1; }));
    EXPECT_TRUE(log->contains("log:OnDisconnected:bytesRead < 1"));
    EXPECT_TRUE(recorder->messages.empty());
    expectUsableAfterwards();
    EXPECT_EQ(recorder->falseCount(), 1);
}

// The length is refused at the header: no 64 MiB buffer, no wait for bytes
// that never come.
TEST_F(HostileServerTest, AFrameAnnouncedAt64MiBPlusOneIsRefusedAtItsHeader) {
    engine::log::ScopedCapture log;
    const std::uint32_t announced = (64u << 20) + 1;
    RawServer server([&](RawServer& self, int socket) {
        Bytes start = header(announced);
        start.resize(start.size() + 1000, 'b');
        sendAll(socket, start);
        self.pause(std::chrono::seconds(30));
    });
    test::HeapMeter heap;
    // The loss can come before the connect is drained, which then drops its report.
    client->ConnectServer("127.0.0.1", server.port());
    ASSERT_TRUE(pumpUntil([&] { return recorder->falseCount() == 1; }));
    EXPECT_TRUE(log->contains("log:OnDisconnected:frame length " + std::to_string(announced) +
                              " exceeds 67108864 bytes"));
    EXPECT_TRUE(recorder->messages.empty());
    EXPECT_LT(heap.largestRequest(), std::size_t(4) << 20);
    server.stop();
    expectUsableAfterwards();
}

}  // namespace
