// Server frames from the loopback demo server to a consumer on the main thread:
//  - FrameCut / Reassembly / Memcpy: cutting frames, the client's whole reassembly
//    step (cut, trim, payload copy), and a plain copy of the same reads;
//  - NativeIngest: socket, reassembly, network inbox and drain into a native sink;
//  - ScriptIngest: the whole path, the bridge's fixed step calling "Event"."Brocast";
//  - LuaSocketPeer: a pure-Lua client (socket.core + bit) doing the same framing.
// Each reports messages/s (items); all but the frame cut, which never reads a
// payload, also bytes/s of payload. The ingest cases report the main thread's
// CPU time per delivered message and beside it the path's total (every thread
// but the server's: the native path reassembles on its I/O thread). Every
// path checks the payloads it delivers byte for byte.
#include <benchmark/benchmark.h>

#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "DemoProtocol.h"
#include "DemoServer.h"
#include "RatioReporter.h"
#include "core/CoreBindings.h"
#include "core/CoreTypes.h"
#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "engine/lua/NativeModules.h"
#include "engine/lua/State.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "net/Event.h"
#include "net/MinaClient.h"
#include "net/NetBindings.h"
#include "net/NetInbox.h"
#include "net/NetTypes.h"
#include "net/ReceivedMessages.h"
#include "net/ServerFrame.h"
#include "net/clientMinaApp.h"
#include "script/LuaManager.h"
#include "script/ScriptTypes.h"

namespace {

using city::demo::DemoProtocol;
using city::demo::DemoServer;
using Mina::MinaClient;

// Keeps a run long enough to measure at both sizes: 64-byte payloads give 1,000,000 frames, or
// 64,000,000 payload bytes, and 16384-byte payloads give 20,000 frames, or 327,680,000 bytes.
std::uint64_t framesPerRun(std::size_t size) {
    return size <= 64 ? 1'000'000 : 20'000;
}

// Linux lists one directory per thread of the process under /proc/self/task, named by thread id.
// The result is a snapshot, useful for comparing two moments.
std::set<long> threadIds() {
    std::set<long> ids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(std::stol(entry.path().filename().string()));
    return ids;
}

// The server's threads, which no client path is charged for.
std::set<long>& serverThreads() {
    // A function-local static exists from its first use, so `server()` can fill it whatever the
    // order of static initialisation.
    static std::set<long> ids;
    return ids;
}

// Starts the server on the first call and returns the same one afterwards. The object is not
// deleted, so its threads keep running between cases. The ids that appear across `start()` are
// recorded as the server's, and clientCpuNanos() later subtracts their time.
DemoServer& server() {
    static DemoServer* instance = [] {
        engine::log::setConsole(false);
        auto* s = new DemoServer(DemoServer::Options{});
        // The snapshot has to come before `start()`; taken after it, the difference would be empty
        // and the server's work would be charged to the client.
        const std::set<long> before = threadIds();
        s->start();
        for (long id : threadIds())
            if (!before.count(id)) serverThreads().insert(id);
        return s;
    }();
    return *instance;
}

// Time the thread has run, from the scheduler's account (nanoseconds).
double taskCpuNanos(long id) {
    // The first number in schedstat is the time spent running. If the file cannot be opened, `ran`
    // stays 0 and nothing is subtracted for that thread.
    std::ifstream stat("/proc/self/task/" + std::to_string(id) + "/schedstat");
    double ran = 0;
    stat >> ran;
    return ran;
}

// CPU time of every thread of the process but the server's.
double clientCpuNanos() {
    // The process clock counts all threads, so the server's recorded ones are taken off one by
    // one. The result is a running total; callers subtract two readings to get the cost of a
    // stretch of work.
    timespec ts;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    double all = double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
    for (long id : serverThreads())
        all -= taskCpuNanos(id);
    return all;
}

// The payload the demo server streams, as each path should deliver it.
const Mina::Bytes& expectedPayload(std::size_t size) {
    // The payload for a size is generated once, when try_emplace adds its empty entry. Map nodes
    // do not move, so references returned earlier stay valid as other sizes are added. There is no
    // lock, so keep the calls on the benchmark's thread.
    static std::map<std::size_t, Mina::Bytes> payloads;
    auto [it, added] = payloads.try_emplace(size);
    if (added) it->second = DemoProtocol::streamPayload(size);
    return it->second;
}

// The length is compared first, so memcmp does not run past the end of a shorter payload.
bool samePayload(const std::uint8_t* data, std::size_t n, std::size_t size) {
    const Mina::Bytes& want = expectedPayload(size);
    return n == want.size() && std::memcmp(data, want.data(), n) == 0;
}

// Builds the JSON body of a stream request: 20000 frames of 16384 bytes become
// {"count":20000,"size":16384}.
std::string streamOrder(std::uint64_t count, std::size_t size) {
    return "{\"count\":" + std::to_string(count) + ",\"size\":" + std::to_string(size) + "}";
}

// Reads the clock of the calling thread, so both readings of a difference must be taken on the
// same thread.
double threadCpuNanos() {
    timespec ts;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e9 + double(ts.tv_nsec);
}

// Frames as the server sends them, cut into reads of `readSize` bytes.
struct Capture {
    // One contiguous run of frames. The reads are not stored; the loops slice them out of it in
    // steps of kReadSize.
    std::vector<std::uint8_t> stream;
    std::uint64_t frames = 0;
    std::size_t payloadBytes = 0;
};

// Repeats one encoded frame until the stream holds at least 8 MiB. It ends on a whole frame, so
// the same frame stream can go over it again with nothing left from the last pass. With the
// 12-byte header the Lua peer expects, a 64-byte payload makes 76-byte frames, and 110,377 of them
// come to 8,388,652 bytes.
Capture capture(std::size_t size) {
    city::demo::ReplyFrame frame;
    frame.eventType = DemoProtocol::kStreamData;
    frame.payload = DemoProtocol::streamPayload(size);
    auto one = city::demo::encodeReply(frame);
    Capture c;
    while (c.stream.size() < (8u << 20)) {
        c.stream.insert(c.stream.end(), one.begin(), one.end());
        ++c.frames;
        c.payloadBytes += size;
    }
    return c;
}

// Not a multiple of the frame sizes, so reads end inside frames. With 76-byte frames the first
// read holds 862 whole ones and 24 bytes of the next, which makes the cutter join a frame across
// two reads.
constexpr std::size_t kReadSize = 64 * 1024;

// Cutting frames only: headers read, payloads located.
void BM_FrameCut(benchmark::State& state) {
    Capture c = capture(std::size_t(state.range(0)));
    // Declared outside the loop because a frame split between reads has to be carried from one
    // append to the next.
    Mina::ServerFrameStream frames;
    for (auto _ : state) {
        std::size_t seen = 0;
        for (std::size_t at = 0; at < c.stream.size(); at += kReadSize) {
            // The last read is whatever remains, which may be much shorter than kReadSize.
            std::size_t n = std::min(kReadSize, c.stream.size() - at);
            frames.append(c.stream.data() + at, n,
                          [&](const std::uint8_t* h, const std::uint8_t* p, std::size_t len) {
                              benchmark::DoNotOptimize(p);
                              // Adding the event type forces the header to be read. The sum has no
                              // meaning of its own; it gives the compiler a result it must keep.
                              seen += len + std::size_t(Mina::ServerFrame::eventType(h));
                          });
        }
        benchmark::DoNotOptimize(seen);
    }
    // Set after the loop, from passes times frames per pass, so the library can derive frames per
    // second.
    state.SetItemsProcessed(std::int64_t(state.iterations() * c.frames));
    // Untimed: the frames cut from one pass carry the payloads sent.
    std::uint64_t good = 0;
    // Goes over the stream once more outside the timed loop, so that comparing the payloads does
    // not add to the measured cost.
    for (std::size_t at = 0; at < c.stream.size(); at += kReadSize) {
        std::size_t n = std::min(kReadSize, c.stream.size() - at);
        frames.append(c.stream.data() + at, n,
                      [&](const std::uint8_t*, const std::uint8_t* p, std::size_t len) {
                          good += samePayload(p, len, std::size_t(state.range(0)));
                      });
    }
    // A lost frame and a changed payload both leave `good` below the number of frames captured, so
    // one comparison catches either.
    if (good != c.frames) state.SkipWithError("cut payloads differ from those sent");
}

// One read through the client's reassembly step, as its I/O thread runs it:
// frames cut where the read lies, trailing zeros trimmed, the read's messages
// taken with their block; `onTaken` sees them before the block goes back.
template <class OnTaken>
void reassemble(Mina::ServerFrameStream& frames, Mina::ReceivedMessages& messages,
                const std::uint8_t* read, std::size_t n, OnTaken&& onTaken) {
    // cutRead calls back for each frame it completes, and the callback adds that frame's type,
    // call id and payload to `messages`. Cutting and collecting therefore happen in one pass over
    // the read.
    messages.cutRead(
        frames, read, n, [&](const std::uint8_t* h, const std::uint8_t* p, std::size_t len) {
            messages.add(Mina::ServerFrame::eventType(h), Mina::ServerFrame::callId(h), p, len);
        });
    // A read that completes no frame leaves nothing to hand on; the part already read waits in
    // `frames` for the next call.
    if (messages.empty()) return;
    std::span<const Mina::MessageArgs> taken;
    // The span does not own its messages. Holding `block` until the function returns keeps their
    // storage alive during `onTaken`, so the callback must not keep pointers to them.
    std::shared_ptr<const void> block = messages.take(taken);
    onTaken(taken);
}

// The client's reassembly of the same reads (they are taken where they lie,
// as the client takes them where the socket put them).
void BM_Reassembly(benchmark::State& state) {
    Capture c = capture(std::size_t(state.range(0)));
    Mina::ServerFrameStream frames;
    // Reused for the whole case, like `frames`, so the figure covers the running state of the step
    // and not the building of these two objects.
    Mina::ReceivedMessages messages;
    for (auto _ : state) {
        for (std::size_t at = 0; at < c.stream.size(); at += kReadSize) {
            std::size_t n = std::min(kReadSize, c.stream.size() - at);
            reassemble(frames, messages, c.stream.data() + at, n,
                       [](std::span<const Mina::MessageArgs> taken) {
                           // Touching the start of the taken messages stands for their use,
                           // without adding the cost of reading the payloads.
                           benchmark::DoNotOptimize(taken.data());
                       });
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * c.frames));
    state.SetBytesProcessed(std::int64_t(state.iterations() * c.stream.size()));
    // Untimed: one pass handed on read by read carries the payloads sent.
    std::uint64_t good = 0;
    for (std::size_t at = 0; at < c.stream.size(); at += kReadSize) {
        std::size_t n = std::min(kReadSize, c.stream.size() - at);
        // The payloads are compared inside the callback because their storage is released once
        // reassemble() returns.
        reassemble(frames, messages, c.stream.data() + at, n,
                   [&](std::span<const Mina::MessageArgs> taken) {
                       for (const Mina::MessageArgs& m : taken)
                           good += samePayload(m.data, m.size, std::size_t(state.range(0)));
                   });
    }
    if (good != c.frames) state.SkipWithError("reassembled payloads differ from those sent");
}

// The same reads copied into the receive buffer and nothing else.
void BM_Memcpy(benchmark::State& state) {
    Capture c = capture(std::size_t(state.range(0)));
    // Each read is copied to the start of this buffer, so kReceiveBufferSize must be at least
    // kReadSize.
    std::vector<std::uint8_t> buffer(MinaClient::kReceiveBufferSize);
    for (auto _ : state) {
        for (std::size_t at = 0; at < c.stream.size(); at += kReadSize) {
            std::size_t n = std::min(kReadSize, c.stream.size() - at);
            std::memcpy(buffer.data(), c.stream.data() + at, n);
            // A compiler barrier between copies that overwrite the same buffer and are not read
            // back.
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(std::int64_t(state.iterations() * c.frames));
    state.SetBytesProcessed(std::int64_t(state.iterations() * c.stream.size()));
}

// Counts what the drain delivers, as the bridge would hand it on.
class Counter final : public Mina::InboxSink {
public:
    // `size` is the payload size ordered from the server; it selects the expected bytes that
    // deliveries are compared with.
    explicit Counter(std::size_t size) : size_(size) {}
    // Connection changes do not count as progress, so they are ignored here, as are the socket
    // events below.
    void onConnectStatus(bool) override {}
    void onServerMessage(std::int32_t, std::int32_t, Mina::ByteView payload) override {
        ++messages;
        bytes += payload.size();
        // The comparison adds 1 for a mismatch. It runs during the drain, so its cost is part of
        // the timed figure for this path.
        wrong += !samePayload(payload.data(), payload.size(), size_);
    }
    void onSocket(int, const std::shared_ptr<city::ByteBuffer>&) override {}

    // Grows over the whole case and is not reset between iterations. Target points at it, so the
    // Counter must outlive the drain.
    std::uint64_t messages = 0;
    std::uint64_t bytes = 0;
    std::uint64_t wrong = 0;

private:
    std::size_t size_;
};

// Nanoseconds of CPU time spent over a stretch of work, not clock readings, so the values of
// several iterations can be added up.
struct Cpu {
    double main = 0;   // this thread
    double total = 0;  // every thread but the server's
};

// Drains until `done`, resting briefly whenever the queue was empty.
template <class Drain, class Done>
Cpu drainUntil(Drain drain, Done done) {
    // Both clocks are read right before the loop and again after it. The sleep in the loop adds to
    // wall time but hardly to CPU time, so waiting for the server does not inflate the cost per
    // message.
    const double main = threadCpuNanos(), total = clientCpuNanos();
    while (!done()) {
        // Progress is compared before and after the drain. If messages came in, the loop drains
        // again at once; it rests 100 microseconds only when a drain brought nothing.
        auto before = done.progress();
        drain();
        if (done.progress() == before) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return {threadCpuNanos() - main, clientCpuNanos() - total};
}

// Both arguments must cover the same iterations: the callers pass the summed CPU time and the
// total delivered. main() looks up "total_cpu_ns_per_msg" by name, so renaming that counter breaks
// the ratios.
void reportCpu(benchmark::State& state, const Cpu& cpu, double messages) {
    state.counters["main_cpu_ns_per_msg"] = cpu.main / messages;
    state.counters["total_cpu_ns_per_msg"] = cpu.total / messages;
}

// Holds a pointer, so copies passed by value still see the live count. The goal is met with >=,
// because one drain can deliver several messages and step past it.
struct Target {
    const std::uint64_t* counter;
    std::uint64_t goal;
    bool operator()() const { return *counter >= goal; }
    std::uint64_t progress() const { return *counter; }
};

// Polls once a millisecond and returns when the client reports a connection, so an order sent
// afterwards has a link to go out on. Asking for the port also starts the server if it is not
// running yet.
void connectAndWait(MinaClient& client) {
    client.ConnectServer("127.0.0.1", server().port());
    while (!client.NetIsConnect())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Drives the native path: the client's order makes the server stream frames, and this thread
// drains the inbox into `counter` until the ordered number has arrived.
void BM_NativeIngest(benchmark::State& state) {
    std::size_t size = std::size_t(state.range(0));
    std::uint64_t perRun = framesPerRun(size);
    server();
    auto client = MinaClient::create();
    Counter counter(size);
    connectAndWait(*client);
    Cpu cpu;
    for (auto _ : state) {
        // The count keeps growing, so the goal is relative to it: with 20,000 frames per run the
        // first iteration ends at 20,000 and the second at 40,000.
        std::uint64_t goal = counter.messages + perRun;
        // One order brings the whole run of frames. It is sent inside the timed loop, so the wall
        // time includes the wait for the first frame.
        client->SendClienCallByString(DemoProtocol::kStream, streamOrder(perRun, size));
        const Cpu run = drainUntil([&] { Mina::NetInbox::instance().drainServer(counter); },
                                   Target{&counter.messages, goal});
        cpu.main += run.main;
        cpu.total += run.total;
    }
    // `counter.messages` already covers all iterations, so it is not multiplied by their number,
    // unlike in the cases that replay a capture.
    state.SetItemsProcessed(std::int64_t(counter.messages));
    state.SetBytesProcessed(std::int64_t(counter.bytes));
    reportCpu(state, cpu, double(counter.messages));
    if (counter.wrong) state.SkipWithError("delivered payloads differ from those sent");
    client->destroy();
    // The inbox is shared by the whole process. Emptying it after the client is destroyed keeps
    // leftover entries from reaching the next case.
    Mina::NetInbox::instance().clear();
}

// Defines the `Event.Brocast` that receives the packets and counts them in globals, which
// BM_ScriptIngest reads back by name. `expected` is looked up at each call, so it may be set after
// this chunk has run but must be set before the first packet. Events with other names are not
// counted.
constexpr const char* kCountingScripts = R"(
count, bytes, wrong = 0, 0, 0
Event = { Brocast = function(name, ev, call, payload)
    if name == "OnNetPacket" then
        count = count + 1
        bytes = bytes + #payload
        if payload ~= expected then wrong = wrong + 1 end
    end
end }
)";

// The game's own path: runtime, script host, bridge component draining every fixed step.
struct ScriptWorld {
    engine::Runtime runtime;
    // Not owned here: it is looked up from Services once the manager has been added, and must not
    // be used after the destructor resets the facade.
    city::LuaManager* lua = nullptr;

    // The order matters. Types are registered and the class binder is set before the manager
    // exists, the manager finishes Init before the script runs, and the script defines `Event`
    // before the bridge component is added.
    ScriptWorld() {
        city::AppFacade::reset();
        city::registerCoreTypes();
        city::registerScriptTypes();
        city::registerNetTypes();
        // Stored now so that it is in place when Init runs; it adds the core and network classes
        // to the Lua state it is given.
        city::LuaManager::setClassBinder([](engine::lua::State& s) {
            city::CoreBindings::bind(s);
            city::NetBindings::bind(s);
        });
        engine::SceneObject::create("GameManager");
        city::AppFacade::instance().addManager<city::LuaManager>(city::ManagerName::Lua);
        lua = city::Services::get<city::LuaManager>();
        auto init = lua->startRoutine(lua->Init());
        // Init is a routine that moves on as the runtime steps, so the frames are run here until
        // it has finished.
        while (init.running())
            runtime.step();
        lua->DoString(kCountingScripts);
        engine::SceneObject::create("NetBridge").addComponent<city::clientMinaApp>();
        // Gives the new bridge component one frame before the benchmark connects a client.
        runtime.step();
    }
    // The scene is cleared first, while the facade and its managers still exist for components
    // that are going away. The event lists and the inbox are process-wide and would otherwise
    // carry over into the next case's world.
    ~ScriptWorld() {
        runtime.scene().clear();
        city::AppFacade::reset();
        Mina::Event::clear();
        Mina::Event::clearFiredEvents();
        Mina::NetInbox::instance().clear();
    }
};

// The same order and drain as the native case, but a drain here is a step of the whole runtime,
// and progress is read from a Lua global.
void BM_ScriptIngest(benchmark::State& state) {
    std::size_t size = std::size_t(state.range(0));
    std::uint64_t perRun = framesPerRun(size);
    server();
    ScriptWorld world;
    auto client = MinaClient::app();
    connectAndWait(*client);
    lua_State* L = world.lua->lua()->raw();
    const Mina::Bytes& want = expectedPayload(size);
    // Must be set before the first order: while `expected` is nil, the script would count each
    // delivered payload as wrong.
    lua_pushlstring(L, reinterpret_cast<const char*>(want.data()), want.size());
    lua_setglobal(L, "expected");
    std::uint64_t seen = 0;
    // The count lives in Lua, but Target reads a C++ integer, so it is copied into `seen` after
    // each step. The value is popped again to keep the stack level over many steps.
    auto readCount = [&] {
        lua_getglobal(L, "count");
        seen = std::uint64_t(lua_tonumber(L, -1));
        lua_pop(L, 1);
    };
    Cpu cpu;
    for (auto _ : state) {
        std::uint64_t goal = seen + perRun;
        client->SendClienCallByString(DemoProtocol::kStream, streamOrder(perRun, size));
        const Cpu run = drainUntil(
            [&] {
                world.runtime.step(0.02);  // one frame of one fixed step: the bridge drains
                readCount();
            },
            Target{&seen, goal});
        cpu.main += run.main;
        cpu.total += run.total;
    }
    // Both values are pushed before the pop, so one lua_pop(L, 2) restores the stack. They are
    // totals for the case, like `seen`.
    lua_getglobal(L, "bytes");
    double bytes = lua_tonumber(L, -1);
    lua_getglobal(L, "wrong");
    double wrong = lua_tonumber(L, -1);
    lua_pop(L, 2);
    state.SetItemsProcessed(std::int64_t(seen));
    state.SetBytesProcessed(std::int64_t(bytes));
    reportCpu(state, cpu, double(seen));
    if (wrong > 0) state.SkipWithError("delivered payloads differ from those sent");
}

// `receive(want)` blocks until that many bytes have come, so the request is capped by what is
// still due. For 20,000 frames of 12 + 16384 bytes, 327,920,000 bytes are due: 1,250 reads of
// 262,144 and a last one of 240,000. Bytes after the last whole frame are kept and put in front of
// the next read. A frame is taken once its 12-byte header and its payload are both there; event
// types other than 11 are skipped.
constexpr const char* kLuaSocketPeer = R"(
local socket = require("socket.core")
local bit = require("bit")
local band, bor, lshift, rshift = bit.band, bit.bor, bit.lshift, bit.rshift
local byte, sub, char = string.byte, string.sub, string.char

local function be32(v)
    return char(band(rshift(v, 24), 255), band(rshift(v, 16), 255), band(rshift(v, 8), 255), band(v, 255))
end

function connect(port)
    local s = socket.tcp()
    s:setoption("tcp-nodelay", true)
    assert(s:connect("127.0.0.1", port))
    return s
end

-- Orders `count` frames of `size` bytes and cuts them from the stream.
function ingest(s, count, size, expected)
    local body = '{"count":' .. count .. ',"size":' .. size .. '}'
    assert(s:send(be32(#body) .. char(0, 0, 0, 10) .. be32(1) .. string.rep("\0", 8) .. body))
    local remaining = count * (12 + size)
    local got, bytes = 0, 0
    local buf, pos = "", 1
    while got < count do
        local want = remaining < 262144 and remaining or 262144
        local data, err, partial = s:receive(want)
        data = data or partial
        if not data or #data == 0 then error(err) end
        remaining = remaining - #data
        if pos <= #buf then buf = sub(buf, pos) .. data else buf = data end
        pos = 1
        local n = #buf
        while pos + 11 <= n do
            local b1, b2, b3, b4 = byte(buf, pos, pos + 3)
            local len = bor(lshift(b1, 24), lshift(b2, 16), lshift(b3, 8), b4)
            if pos + 11 + len > n then break end
            local e1, e2 = byte(buf, pos + 6, pos + 7)
            local ev = bor(lshift(e1, 8), e2)
            local payload = sub(buf, pos + 12, pos + 11 + len)
            if ev == 11 then
                got = got + 1
                bytes = bytes + #payload
                if payload ~= expected then error("payload " .. got .. " differs from the one sent") end
            end
            pos = pos + 12 + len
        end
    end
    return got, bytes
end
)";

void BM_LuaSocketPeer(benchmark::State& state) {
    std::size_t size = std::size_t(state.range(0));
    std::uint64_t perRun = framesPerRun(size);
    engine::lua::State lua;
    // Has to come before the script, whose first lines require "socket.core" and "bit".
    engine::lua::NativeModules::open(lua.raw());
    lua.doString(kLuaSocketPeer);
    lua_State* L = lua.raw();
    lua_getglobal(L, "connect");
    lua_pushinteger(L, server().port());
    // A protected call turns a failed connection into a skipped case that shows the Lua error, and
    // the other cases still run.
    if (lua_pcall(L, 1, 1, 0) != 0) {
        state.SkipWithError(lua_tostring(L, -1));
        return;
    }
    // Takes the socket off the stack and stores it in the registry, which keeps it from being
    // collected between iterations. The integer fetches it again in the loop.
    int sock = luaL_ref(L, LUA_REGISTRYINDEX);
    const Mina::Bytes& want = expectedPayload(size);
    std::uint64_t messages = 0;
    double bytes = 0;
    Cpu cpu;
    for (auto _ : state) {
        // `ingest` blocks on this thread until its frames are in, so the clocks are read around
        // the call directly, with the same pair that drainUntil() uses.
        const double main = threadCpuNanos(), total = clientCpuNanos();
        lua_getglobal(L, "ingest");
        lua_rawgeti(L, LUA_REGISTRYINDEX, sock);
        lua_pushnumber(L, double(perRun));
        lua_pushnumber(L, double(size));
        lua_pushlstring(L, reinterpret_cast<const char*>(want.data()), want.size());
        // Four arguments go in, in the order of the script's `ingest(s, count, size, expected)`,
        // and two results come back. A payload mismatch raises a Lua error there and ends the case
        // here.
        if (lua_pcall(L, 4, 2, 0) != 0) {
            state.SkipWithError(lua_tostring(L, -1));
            return;
        }
        // `ingest` returns the count and then the bytes, so the count is one below the top of the
        // stack. Both are per call and are added up here.
        messages += std::uint64_t(lua_tonumber(L, -2));
        bytes += lua_tonumber(L, -1);
        lua_pop(L, 2);
        cpu.main += threadCpuNanos() - main;
        cpu.total += clientCpuNanos() - total;
    }
    // Drops the registry's hold on the socket, so Lua may collect it.
    luaL_unref(L, LUA_REGISTRYINDEX, sock);
    state.SetItemsProcessed(std::int64_t(messages));
    state.SetBytesProcessed(std::int64_t(bytes));
    reportCpu(state, cpu, double(messages));
}

}  // namespace

BENCHMARK(BM_FrameCut)->Arg(64)->Arg(16384);
BENCHMARK(BM_Reassembly)->Arg(64)->Arg(16384);
BENCHMARK(BM_Memcpy)->Arg(64)->Arg(16384);
// UseRealTime makes wall time the measure, because this thread sleeps while it waits and its CPU
// time would overstate the rate. It also adds "/real_time" to the name, as in
// "BM_NativeIngest/64/real_time".
BENCHMARK(BM_NativeIngest)->Arg(64)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScriptIngest)->Arg(64)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LuaSocketPeer)->Arg(64)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    using benchsupport::Figure;
    using benchsupport::Ratio;
    std::vector<Ratio> ratios;
    // The strings must match the Arg() values above, since they become part of the run names
    // looked up. Each size adds five ratios: one for reassembly and two for each ingest path.
    for (const char* size : {"64", "16384"}) {
        const std::string at = std::string("/") + size;
        // These two cases do their work on the calling thread without waiting, so its CPU time is
        // a fair basis, and their names carry no "/real_time".
        ratios.push_back({"reassembly / memcpy" + at + ", cpu",
                          {"BM_Reassembly" + at, Figure::Kind::CpuTime},
                          {"BM_Memcpy" + at, Figure::Kind::CpuTime}});
        for (const char* path : {"BM_NativeIngest", "BM_ScriptIngest"}) {
            const std::string run = path + at + "/real_time";
            const std::string peer = "BM_LuaSocketPeer" + at + "/real_time";
            // Uses the total and not the main-thread figure, because the native path does part of
            // its work on the I/O thread while the Lua peer does its own on one thread.
            ratios.push_back({run + " / Lua socket peer, total cpu per message",
                              {run, Figure::Kind::Counter, "total_cpu_ns_per_msg"},
                              {peer, Figure::Kind::Counter, "total_cpu_ns_per_msg"}});
            // "items_per_second" is the counter the library derives from SetItemsProcessed. Here a
            // higher ratio is better, while in the CPU ratio a lower one is.
            ratios.push_back({run + " / Lua socket peer, messages per second",
                              {run, Figure::Kind::Counter, "items_per_second"},
                              {peer, Figure::Kind::Counter, "items_per_second"}});
        }
    }
    return benchsupport::runWithRatios(argc, argv, std::move(ratios));
}
