#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "DemoServer.h"
#include "OutRecorder.h"
#include "core/AppFacade.h"
#include "core/CommandTypes.h"
#include "core/CoreBindings.h"
#include "core/CoreTypes.h"
#include "core/ManagerName.h"
#include "core/NotiConst.h"
#include "engine/lua/LuaTable.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "net/Event.h"
#include "net/MinaClient.h"
#include "net/NetBindings.h"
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
        city::NetworkManager::clearEvents();
        LuaManager::setClassBinder([](engine::lua::State& s) {
            city::CoreBindings::bind(s);
            city::NetBindings::bind(s);
        });
        engine::SceneObject::create("GameManager");
        AppFacade::instance().addManager<LuaManager>(city::ManagerName::Lua);
        lua = AppFacade::instance().getManager<LuaManager>(city::ManagerName::Lua);
        ASSERT_NE(lua, nullptr);
        auto init = lua->startRoutine(lua->Init());
        for (int i = 0; i < 10 && init.running(); ++i)
            runtime.step();
        ASSERT_FALSE(init.running());
        lua->DoString(kScripts);
    }
    void TearDown() override {
        if (MinaClient::app()) MinaClient::app()->destroy();
        runtime.scene().clear();
        server.reset();
        AppFacade::reset();
        LuaManager::setClassBinder({});
        Mina::Event::clear();
        Mina::Event::clearFiredEvents();
    }

    std::vector<std::string> calls() {
        auto results = lua->DoString("return table.concat(calls, '\\n')");
        std::vector<std::string> out;
        std::string all = results.at(0).asString();
        size_t from = 0;
        while (!all.empty() && from <= all.size()) {
            size_t to = all.find('\n', from);
            out.push_back(all.substr(from, to - from));
            if (to == std::string::npos) break;
            from = to + 1;
        }
        return out;
    }

    // Steps frames (each with its fixed steps) until the scripts saw `count` calls.
    bool stepUntilCalls(size_t count) {
        return nettest::pumpUntil(
            [&] {
                runtime.step(0.02);
                return calls().size() >= count;
            },
            std::chrono::seconds(10));
    }

    engine::SceneObject& addBridge() {
        auto& object = engine::SceneObject::create("NetBridge");
        object.addComponent<city::clientMinaApp>();
        runtime.step();  // start: the client is made
        return object;
    }

    engine::Runtime runtime;
    LuaManager* lua = nullptr;
    std::unique_ptr<DemoServer> server;
};

TEST_F(BridgeTest, ServerMessagesReachEventBrocastOnTheFixedStep) {
    engine::log::ScopedCapture capture;
    ConnectionScript script;
    ReplyFrame a;
    a.eventType = 0xFFFF;
    a.callId = 1;
    a.payload = city::demo::bytesOf(std::string_view("pay\0load\0\0", 10));
    script.stream = city::demo::encodeReply(a);
    script.end = ConnectionScript::End::Keep;
    DemoServer::Options options;
    options.script = city::demo::ServerScript{{script}};
    server = std::make_unique<DemoServer>(options);
    server->start();

    addBridge();
    // Once at creation, once at start, once by the new client.
    EXPECT_EQ(capture->count("clientapp::start()"), 3u);
    auto client = MinaClient::app();
    ASSERT_TRUE(client);
    // Scripts send through the bindings, as "MinaClientLua" would.
    lua->DoString("MinaClient.app:ConnectServer('127.0.0.1', " + std::to_string(server->port()) +
                  ")");
    ASSERT_TRUE(stepUntilCalls(1));
    auto sent = lua->DoString("return MinaClient.app:SendClientCall(9, 'go')");
    EXPECT_EQ(sent.at(0).asInteger(), 1);
    ASSERT_TRUE(stepUntilCalls(2));
    EXPECT_EQ(calls(), (std::vector<std::string>{"onConnectStatus|true",
                                                 std::string("OnNetPacket|-1|1|[pay\0load]", 27)}));
}

TEST_F(BridgeTest, AMissingBrocastIsAMissNotAnErrorOfTheDrain) {
    addBridge();
    lua->DoString("Event = nil");
    engine::log::ScopedCapture capture;
    Mina::Event::fireOut("onConnectStatus", {true});
    Mina::Event::fireOut("onEventBackFromServer",
                         {std::int64_t(3), std::int64_t(4), city::ByteBuffer::Bytes{1, 2}});
    Mina::Event::processOutEvents();
    EXPECT_EQ(capture->count("lua: no function 'Event.Brocast'"), 2u);
    for (const std::string& line : capture->texts())
        EXPECT_EQ(line.find("Event::processOutEvents"), std::string::npos) << line;
    lua->DoString(kScripts);
    Mina::Event::fireOut("onConnectStatus", {false});
    Mina::Event::processOutEvents();
    EXPECT_EQ(calls(), (std::vector<std::string>{"onConnectStatus|false"}));
}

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
    runtime.step();
    EXPECT_FALSE(MinaClient::app());
    auto texts = capture->texts();
    auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t); };
    ASSERT_NE(at("MinaClient::destroy()"), texts.end());
    EXPECT_LT(at("clientapp::OnDestroy(): begin"), at("MinaClient::destroy()"));
    EXPECT_LT(at("MinaClient::destroy()"), at("clientapp::OnDestroy(): end"));
    // Events for the gone bridge are not delivered to it.
    Mina::Event::fireOut("onConnectStatus", {true});
    Mina::Event::processOutEvents();
    EXPECT_TRUE(calls().empty());

    auto again = lua->DoString("local c = MinaClient.New(); return c:NetIsConnect()");
    EXPECT_FALSE(again.at(0).asBool());
    EXPECT_TRUE(MinaClient::app());
}

TEST_F(BridgeTest, SecondTransportEventsReachNetworkOnSocketEveryFrame) {
    AppFacade::instance().registerCommand(city::NotiConst::DISPATCH_MESSAGE,
                                          city::CommandTypes::find("SocketCommand"));
    AppFacade::instance().addManager<city::NetworkManager>(city::ManagerName::Network);
    city::NetworkManager::AddEvent(city::Protocal::Disconnect, [] {
        city::ByteBuffer b;
        b.WriteShort(city::Protocal::Disconnect);
        return std::make_shared<city::ByteBuffer>(b.ToBytes());
    }());
    lua->DoString(
        "local b = ByteBuffer.New(); b:WriteShort(7); NetworkManager.AddEvent(5, "
        "ByteBuffer.New(b:ToBytes()))");
    runtime.step();
    EXPECT_EQ(calls(), (std::vector<std::string>{"OnSocket|103|103", "OnSocket|5|7"}));
}

}  // namespace
