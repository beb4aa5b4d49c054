#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <malloc.h>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "engine/scene/Log.h"
#include "net/ByteBuffer.h"
#include "net/MinaClient.h"
#include "net/NetInbox.h"
#include "support/ResidentSize.h"
#include "support/Sanitizer.h"

namespace {

using Mina::MinaClient;

// The demo-server program in a process of its own, so its memory is not ours.
class DemoServerProcess {
public:
    DemoServerProcess() {
        int out[2];
        if (::pipe(out) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            ::execl(DEMO_SERVER_BINARY, DEMO_SERVER_BINARY, "--push-ms", "0", nullptr);
            ::_exit(127);
        }
        ::close(out[1]);
        lines_ = ::fdopen(out[0], "r");
        int shortPort = 0;
        if (!lines_ || std::fscanf(lines_, "listening %d %d", &port_, &shortPort) != 2) port_ = 0;
        // It prints a line per connection: read them all, or it would block
        // on a full pipe (or die of a closed one).
        if (lines_)
            drain_ = std::thread([this] {
                char line[256];
                while (std::fgets(line, sizeof line, lines_)) {
                }
            });
    }
    ~DemoServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        if (drain_.joinable()) drain_.join();
        if (lines_) std::fclose(lines_);
    }
    int port() const { return port_; }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    FILE* lines_ = nullptr;
    std::thread drain_;
};

// Counts connection reports without keeping them: the soak must not grow by
// what the test itself records.
class StatusCounter final : public Mina::InboxSink {
public:
    void onConnectStatus(bool success) override { (success ? connected : lost) += 1; }
    void onServerMessage(std::int32_t, std::int32_t, Mina::ByteView) override {}
    void onSocket(int, const std::shared_ptr<city::ByteBuffer>&) override {}
    long connected = 0;
    long lost = 0;
};

std::size_t heapInUse() {
    return mallinfo2().uordblks;
}

using ::test::residentBytes;

TEST(ConnectionSoak, TenThousandConnectsAndClosesLeaveResidentMemoryFlat) {
    engine::log::setConsole(false);
    DemoServerProcess server;
    ASSERT_GT(server.port(), 0) << "demo-server did not start";
    Mina::NetInbox::instance().clear();
    auto counter = std::make_unique<StatusCounter>();
    auto client = MinaClient::create();

    // One cycle: connect, see the report on this thread, close.
    auto cycle = [&] {
        const long before = counter->connected;
        client->ConnectServer("127.0.0.1", server.port());
        for (int spins = 0; counter->connected == before && counter->lost == 0; ++spins) {
            Mina::NetInbox::instance().drainServer(*counter);
            if (spins > 1000000) return false;
            std::this_thread::yield();
        }
        client->Close();
        return counter->lost == 0;
    };
    constexpr int kWarmUp = 1000;
    constexpr int kCycles = 10000;
    for (int i = 0; i < kWarmUp; ++i)
        ASSERT_TRUE(cycle()) << "cycle " << i;
    const std::size_t warm = residentBytes();
    const std::size_t warmHeap = heapInUse();
    for (int i = kWarmUp; i < kCycles; ++i)
        ASSERT_TRUE(cycle()) << "cycle " << i;
    const std::size_t after = residentBytes();
    const std::size_t afterHeap = heapInUse();

    EXPECT_EQ(counter->connected, kCycles);
    RecordProperty("resident_after_warm_up", std::to_string(warm));
    RecordProperty("resident_after_soak", std::to_string(after));
    RecordProperty("heap_after_warm_up", std::to_string(warmHeap));
    RecordProperty("heap_after_soak", std::to_string(afterHeap));
    std::printf("after %d cycles: resident %zu KiB, heap in use %zu B; after %d: %zu KiB, %zu B\n",
                kWarmUp, warm / 1024, warmHeap, kCycles, after / 1024, afterHeap);
    // Resident pages lag behind the heap (freed blocks stay resident and are
    // reused), so the heap in use is bounded too: over 9,000 cycles, 256 KiB
    // is less than 30 bytes a cycle; a kept connection is near 1 KB.
    // Under the sanitizers (no heap statistics, quarantined frees) the cycles
    // still run for their reports; the bounds are the plain build's.
    if (test::kResidentSizeMeasuresTheCode) {
        EXPECT_LT(after, warm + 1024 * 1024)
            << "resident grew by " << (after - warm) / 1024 << " KiB";
        EXPECT_LT(afterHeap, warmHeap + 256 * 1024)
            << "heap grew by " << (afterHeap - warmHeap) << " B";
    }
    client->destroy();
    Mina::NetInbox::instance().clear();
}

}  // namespace
