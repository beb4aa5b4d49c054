/*
 * Drives the network bridge inside a real runtime and Lua state, and checks what scripts receive
 * through it. The Lua stubs append one text line per call to the global table calls, and each test
 * steps frames and compares that list. Input comes either from a demo server over a local
 * connection or from entries put straight into the inbox and the second transport. Game server
 * entries are handed over on a fixed step and second transport events on a frame, so the length of
 * a step decides what gets delivered. Events, inbox, facade and class binder are static state that
 * outlives a test, so the fixture resets them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "DemoServer.h"
#include "OutRecorder.h"
#include "core/CoreBindings.h"
#include "core/CoreTypes.h"
#include "core/startup/AppFacade.h"
#include "core/startup/CommandTypes.h"
#include "core/startup/ManagerName.h"
#include "core/startup/NotiConst.h"
#include "core/startup/Services.h"
#include "engine/lua/LuaTable.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "net/Event.h"
#include "net/MinaClient.h"
#include "net/NetBindings.h"
#include "net/NetInbox.h"
#include "net/NetTypes.h"
#include "net/NetworkManager.h"
#include "net/clientMinaApp.h"
#include "script/LuaManager.h"
#include "script/ScriptTypes.h"

namespace {

using city::AppFacade;
using city::LuaManager;
using city::demo::ConnectionScript;
using city::demo::DemoServer;
using city::demo::ReplyFrame;
using Mina::MinaClient;

// Scripts that write down every broadcast as "name|arg|arg..." in `calls`.
constexpr const char* kScripts = R"(
calls = {}
local function text(v) return type(v) == "string" and ("[" .. v .. "]") or tostring(v) end
Event = { Brocast = function(name, ...)
    local parts = { name }
    for i = 1, select("#", ...) do parts[#parts + 1] = text(select(i, ...)) end
    calls[#calls + 1] = table.concat(parts, "|")
end }
MinaClientLua = { Init = function() calls[#calls + 1] = "Init" end }
Network = { OnSocket = function(code, buffer)
    calls[#calls + 1] = "OnSocket|" .. code .. "|" .. buffer:ReadShort()
end }
)";

// Each test gets a fresh Lua state with the recording stubs loaded, but no bridge: a test that
// needs one calls addBridge itself, so it can start a log capture or a server first.
class BridgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::setConsole(false);
        AppFacade::reset();
        city::registerCoreTypes();
        city::registerScriptTypes();
        city::registerNetTypes();
        Mina::Event::clear();
        Mina::Event::clearFiredEvents();
        // TearDown does not empty the inbox, so entries a test left queued are dropped here,
        // before they can reach the next test's scripts.
        Mina::NetInbox::instance().clear();
        // The binder is static and is set before the manager is created and its Init runs.
        // TearDown replaces it with an empty one.
        LuaManager::setClassBinder([](engine::lua::State& s) {
            city::CoreBindings::bind(s);
            city::NetBindings::bind(s);
        });
        engine::SceneObject::create("GameManager");
        AppFacade::instance().addManager<LuaManager>(city::ManagerName::Lua);
        lua = city::Services::get<LuaManager>();
        ASSERT_NE(lua, nullptr);
        // Init is a routine that advances with the frames, so the runtime has to be stepped until
        // it ends. The limit of 10 frames turns a stuck start into a failure instead of a hang.
        auto init = lua->startRoutine(lua->Init());
        for (int i = 0; i < 10 && init.running(); ++i)
            runtime.step();
        ASSERT_FALSE(init.running());
        // Loaded once Init has finished. Running this text again gives an empty calls table and
        // puts the stub Event back, which one test relies on.
        lua->DoString(kScripts);
    }
    void TearDown() override {
        // The client goes first, while the scene and the server it may be connected to still
        // exist. A test may already have destroyed it, hence the check.
        if (MinaClient::app()) MinaClient::app()->destroy();
        runtime.scene().clear();
        server.reset();
        AppFacade::reset();
        LuaManager::setClassBinder({});
        Mina::Event::clear();
        Mina::Event::clearFiredEvents();
    }

    // A demo server that plays `script` to the one connection it takes.
    void serve(ConnectionScript script) {
        DemoServer::Options options;
        // The outer list holds one script per connection, so this server has a script for a single
        // connection.
        options.script = city::demo::ServerScript{{std::move(script)}};
        server = std::make_unique<DemoServer>(options);
        server->start();
    }

    // Reads the Lua table by joining it with newlines and splitting the result again. An entry
    // containing a newline would come back as two, while zero bytes survive because the string
    // carries its length. An empty table joins to an empty string and gives an empty list.
    std::vector<std::string> calls() {
        auto results = lua->DoString("return table.concat(calls, '\\n')");
        std::vector<std::string> out;
        std::string all = results.at(0).asString();
        size_t from = 0;
        while (!all.empty() && from <= all.size()) {
            size_t to = all.find('\n', from);
            // For "a\nb" the first round finds the newline at 1 and takes "a", and the second
            // starts at 2 and finds none. The length is then huge, and substr cuts it down to the
            // rest, "b".
            out.push_back(all.substr(from, to - from));
            if (to == std::string::npos) break;
            from = to + 1;
        }
        return out;
    }

    // Steps frames (each with its fixed steps) until the scripts saw `count` calls.
    bool stepUntilCalls(size_t count) {
        // The condition itself runs the frame, so every poll moves the game forward by 0.02. It
        // stops at count or more, which is why tests compare the whole list afterwards. False
        // means ten seconds passed first.
        return nettest::waitUntil(
            [&] {
                runtime.step(0.02);
                return calls().size() >= count;
            },
            std::chrono::seconds(10));
    }

    // A frame that runs no fixed step: no time passes, and the last frame left
    // less than a step in the accumulator.
    void stepWithoutFixedStep() {
        runtime.step(0.0);
        // A fatal assertion leaves only this helper. The calling test goes on, but is marked as
        // failed.
        ASSERT_EQ(runtime.loop().lastFixedSteps(), 0);
    }

    // Returns with the client already made, so MinaClient::app() can be used straight away.
    engine::SceneObject& addBridge() {
        auto& object = engine::SceneObject::create("NetBridge");
        object.addComponent<city::clientMinaApp>();
        runtime.step();  // start: the client is made
        return object;
    }

    engine::Runtime runtime;
    // Looked up from Services in SetUp and not owned by the fixture.
    LuaManager* lua = nullptr;
    std::unique_ptr<DemoServer> server;
};

TEST_F(BridgeTest, ServerMessagesReachEventBrocastOnTheFixedStep) {
    // Has to exist before addBridge, since the start lines counted below are logged while the
    // bridge is made.
    engine::log::ScopedCapture capture;
    ConnectionScript script;
    ReplyFrame a;
    // The scripts see the type as a signed 16-bit number: 65535 - 65536 gives the -1 expected
    // below.
    a.eventType = 0xFFFF;
    a.callId = 1;
    // Ten bytes with a zero in the middle and two at the end. The script gets the eight bytes up
    // to "load": trailing zeros are dropped, the inner one stays.
    a.payload = city::demo::bytesOf(std::string_view("pay\0load\0\0", 10));
    script.stream = city::demo::encodeReply(a);
    script.end = ConnectionScript::End::Keep;
    serve(std::move(script));

    addBridge();
    // Once at creation, once at start, once by the new client.
    EXPECT_EQ(capture->count("clientapp::start()"), 3u);
    auto client = MinaClient::app();
    ASSERT_TRUE(client);
    // Scripts send through the bindings, as "MinaClientLua" would.
    lua->DoString("MinaClient.app:ConnectServer('127.0.0.1', " + std::to_string(server->port()) +
                  ")");
    // The first call is the connection status, so the send below happens on an open connection.
    ASSERT_TRUE(stepUntilCalls(1));
    auto sent = lua->DoString("return MinaClient.app:SendClientCall(9, 'go')");
    // The same number the scripted reply carries as its callId.
    EXPECT_EQ(sent.at(0).asInteger(), 1);
    // No frame runs during this wait, so the reply reaches the inbox but cannot be delivered yet.
    ASSERT_TRUE(nettest::waitUntil([] { return Mina::NetInbox::instance().pending() > 0; }));
    stepWithoutFixedStep();
    EXPECT_EQ(calls().size(), 1u) << "a frame without a fixed step delivered the reply";
    runtime.step(0.02);
    // The explicit length 27 keeps the text after the embedded zero, where a plain literal would
    // end.
    EXPECT_EQ(calls(), (std::vector<std::string>{"onConnectStatus|true",
                                                 std::string("OnNetPacket|-1|1|[pay\0load]", 27)}));
}

// A script error on one message of a read is logged as the drain's failure,
// and the messages after it in the same read still arrive.
TEST_F(BridgeTest, AFailingBrocastLosesOnlyItsOwnMessage) {
    engine::log::ScopedCapture capture;
    ConnectionScript script;
    // The three frames are joined into one stream, so they are sent back to back. callId stays at
    // its default, which shows up as 0.
    for (const char* text : {"a", "bad", "c"}) {
        ReplyFrame f;
        f.eventType = 4;
        f.payload = city::demo::bytesOf(std::string_view(text));
        auto one = city::demo::encodeReply(f);
        script.stream.insert(script.stream.end(), one.begin(), one.end());
    }
    script.end = ConnectionScript::End::Keep;
    serve(std::move(script));
    addBridge();
    // After the name come type, call id and text, so the third extra argument is the text. The
    // status broadcast has only one, which makes select yield nothing and the comparison false.
    lua->DoString(R"(
        local record = Event.Brocast
        Event.Brocast = function(name, ...)
            if select(3, ...) == "bad" then error("bad packet") end
            record(name, ...)
        end)");
    MinaClient::app()->ConnectServer("127.0.0.1", server->port());
    ASSERT_TRUE(stepUntilCalls(1));
    MinaClient::app()->SendClienCallByString(9, "go");
    // Three calls are the status, "a" and "c". The wrapper raises its error before recording, so
    // "bad" leaves no entry.
    ASSERT_TRUE(stepUntilCalls(3));
    EXPECT_EQ(calls(), (std::vector<std::string>{"onConnectStatus|true", "OnNetPacket|4|0|[a]",
                                                 "OnNetPacket|4|0|[c]"}));
    bool logged = false;
    // rfind with position 0 tests for a prefix: the entry must start with the drain's own heading
    // and also contain the script's error text.
    for (const std::string& text : capture->texts())
        logged |= text.rfind("Event::processOutEvents: event=onEventBackFromServer\n", 0) == 0 &&
                  text.find("bad packet") != std::string::npos;
    EXPECT_TRUE(logged);
}

// Both transports share one inbox, each reaching the scripts at its own
// moment: the second transport's pairs every frame, the game server's entries
// every fixed step, each in the order it arrived and once.
TEST_F(BridgeTest, BothTransportsReachTheScriptsInArrivalOrder) {
    addBridge();
    AppFacade::instance().addManager<city::NetworkManager>(city::ManagerName::Network);
    // Wraps the written bytes in a second buffer, because a buffer that was just written has its
    // position at the end and nothing left to read.
    auto code = [](int value) {
        city::ByteBuffer b;
        b.WriteShort(value);
        return std::make_shared<city::ByteBuffer>(b.ToBytes());
    };
    static const std::uint8_t payload[] = {'p'};
    // pushMessages gets both the entries and the shared pointer that owns them.
    auto messages = std::make_shared<std::vector<Mina::MessageArgs>>(
        std::vector<Mina::MessageArgs>{{3, 1, payload, 1}, {4, 2, payload, 1}});
    city::NetworkManager::AddEvent(5, code(7));
    Mina::NetInbox::instance().pushStatus(true);
    city::NetworkManager::AddEvent(6, code(8));
    Mina::NetInbox::instance().pushMessages(*messages, messages);
    Mina::NetInbox::instance().pushStatus(false);

    stepWithoutFixedStep();
    EXPECT_EQ(calls(), (std::vector<std::string>{"OnSocket|5|7", "OnSocket|6|8"}));
    // Three entries, not four: the two statuses count one each, and both messages went in as a
    // single push.
    EXPECT_EQ(Mina::NetInbox::instance().pending(), 3u) << "the server's entries stay queued";

    // Empties the record so that the next comparison shows the second frame alone.
    lua->DoString("calls = {}");
    city::NetworkManager::AddEvent(9, code(10));
    runtime.step(0.02);
    EXPECT_EQ(runtime.loop().lastFixedSteps(), 1);
    // The fixed step comes before the per-frame delivery, so the server's entries precede
    // OnSocket. The three queued entries become four calls because the batch is broadcast message
    // by message.
    EXPECT_EQ(calls(), (std::vector<std::string>{"onConnectStatus|true", "OnNetPacket|3|1|[p]",
                                                 "OnNetPacket|4|2|[p]", "onConnectStatus|false",
                                                 "OnSocket|9|10"}));
    EXPECT_EQ(Mina::NetInbox::instance().pending(), 0u);
}

// With no Event table, each broadcast logs that the function is missing and the drain carries on.
// One status and one message give the two log lines.
TEST_F(BridgeTest, AMissingBrocastIsAMissNotAnErrorOfTheDrain) {
    addBridge();
    lua->DoString("Event = nil");
    engine::log::ScopedCapture capture;
    static const std::uint8_t payload[] = {1, 2};
    auto message = std::make_shared<Mina::MessageArgs>(Mina::MessageArgs{3, 4, payload, 2});
    Mina::NetInbox::instance().pushStatus(true);
    Mina::NetInbox::instance().pushMessages({message.get(), 1}, message);
    runtime.step(0.02);
    EXPECT_EQ(capture->count("lua: no function 'Event.Brocast'"), 2u);
    for (const std::string& line : capture->texts())
        EXPECT_EQ(line.find("Event::processOutEvents"), std::string::npos) << line;
    // Brings Event back with an empty record. The two earlier broadcasts are gone for good, so
    // only the new status appears.
    lua->DoString(kScripts);
    Mina::NetInbox::instance().pushStatus(false);
    runtime.step(0.02);
    EXPECT_EQ(calls(), (std::vector<std::string>{"onConnectStatus|false"}));
}

// fireIn only queues the event; the handler runs when processInEvents is called, here by hand
// instead of through a frame.
TEST_F(BridgeTest, ResourceInitFinishCallsMinaClientLuaInit) {
    addBridge();
    Mina::Event::fireIn("onResourceInitFinish");
    Mina::Event::processInEvents();
    EXPECT_EQ(calls(), (std::vector<std::string>{"Init"}));
}

TEST_F(BridgeTest, DestroyingTheBridgeEndsTheClientAndANewOneCanBeMade) {
    engine::log::ScopedCapture capture;
    auto& bridge = addBridge();
    ASSERT_TRUE(MinaClient::app());
    engine::destroy(bridge);
    // The object is torn down by the time this frame ends, so the client is checked only
    // afterwards.
    runtime.step();
    EXPECT_FALSE(MinaClient::app());
    auto texts = capture->texts();
    // Gives the first position of an exact log text. All positions point into the same copy, so
    // comparing them compares the order of logging.
    auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t); };
    ASSERT_NE(at("MinaClient::destroy()"), texts.end());
    EXPECT_LT(at("clientapp::OnDestroy(): begin"), at("MinaClient::destroy()"));
    EXPECT_LT(at("MinaClient::destroy()"), at("clientapp::OnDestroy(): end"));
    // Nothing is delivered once the bridge is gone.
    Mina::NetInbox::instance().pushStatus(true);
    runtime.step(0.02);
    EXPECT_TRUE(calls().empty());

    // A client can also be made from a script without any bridge. It becomes the current app,
    // unconnected, and TearDown destroys it.
    auto again = lua->DoString("local c = MinaClient.New(); return c:NetIsConnect()");
    EXPECT_FALSE(again.at(0).asBool());
    EXPECT_TRUE(MinaClient::app());
}

TEST_F(BridgeTest, SecondTransportEventsReachNetworkOnSocketEveryFrame) {
    // This test makes no bridge and registers the command that handles the dispatched messages
    // itself.
    AppFacade::instance().registerCommand(city::NotiConst::DISPATCH_MESSAGE,
                                          city::CommandTypes::find("SocketCommand"));
    AppFacade::instance().addManager<city::NetworkManager>(city::ManagerName::Network);
    // The lambda is called on the spot, so AddEvent receives the finished buffer. The buffer
    // repeats the code, hence 103 twice in the expected call.
    city::NetworkManager::AddEvent(city::Protocal::Disconnect, [] {
        city::ByteBuffer b;
        b.WriteShort(city::Protocal::Disconnect);
        return std::make_shared<city::ByteBuffer>(b.ToBytes());
    }());
    lua->DoString(
        "local b = ByteBuffer.New(); b:WriteShort(7); NetworkManager.AddEvent(5, "
        "ByteBuffer.New(b:ToBytes()))");
    // A frame without a fixed step is enough, since this transport does not wait for one.
    stepWithoutFixedStep();
    EXPECT_EQ(calls(), (std::vector<std::string>{"OnSocket|103|103", "OnSocket|5|7"}));
}

}  // namespace
