// The script surface of the network.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/lua/Call.h"
#include "engine/lua/GlobalPath.h"
#include "engine/lua/Lua.h"
#include "engine/lua/Reference.h"
#include "net/ByteBuffer.h"
#include "net/MinaClient.h"
#include "net/NetBindings.h"
#include "net/NetInbox.h"
#include "net/NetworkManager.h"
#include "net/Protocal.h"
#include "script/ScriptCall.h"

namespace city {
namespace {

// A string already held by the interpreter, pushed without interning it again.
struct KeptString {
    const engine::lua::Reference& ref;
};

}  // namespace
}  // namespace city

template <>
struct engine::lua::Stack<city::KeptString> {
    static void push(lua_State* L, const city::KeptString& s) { s.ref.push(L); }
};

namespace city {
namespace {

engine::lua::Reference kept(lua_State* L, const char* text) {
    lua_pushstring(L, text);
    engine::lua::Reference ref(L, -1);
    lua_pop(L, 1);
    return ref;
}

// A read's messages handed to "Event"."Brocast" inside one protected call;
// after a failing call the next one resumes after the message that failed.
struct Batch {
    std::span<const Mina::MessageArgs> messages;
    const Mina::Liveness* live;
    std::size_t next = 0;
    bool missing = false;  // "Event"."Brocast" was not a function
};

// Stack: 1 the batch, 2 "Event", 3 "Brocast", 4 "OnNetPacket". Leaves the
// function in slot 5 and answers whether there is one.
bool pushBrocast(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, 5) == LUA_TTABLE) {
        lua_pushvalue(L, 3);
        lua_rawget(L, 5);
        if (lua_type(L, 6) == LUA_TFUNCTION) {
            lua_replace(L, 5);
            return true;
        }
    }
    // A nil on the way may come from a metatable: the full walk.
    lua_settop(L, 4);
    int parts[2];
    lua_pushvalue(L, 2);
    parts[0] = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, 3);
    parts[1] = luaL_ref(L, LUA_REGISTRYINDEX);
    engine::lua::detail::CallFrame frame{L, 4, 0};
    bool found = engine::lua::detail::pushPath(frame, parts, 2) == LUA_TFUNCTION;
    if (found) lua_replace(L, 5);
    lua_settop(L, found ? 5 : 4);
    luaL_unref(L, LUA_REGISTRYINDEX, parts[0]);
    luaL_unref(L, LUA_REGISTRYINDEX, parts[1]);
    return found;
}

int deliverBatch(lua_State* L) {
    auto* batch = static_cast<Batch*>(lua_touserdata(L, 1));
    while (batch->next < batch->messages.size() && (*batch->live)()) {
        const Mina::MessageArgs& m = batch->messages[batch->next++];
        if (!pushBrocast(L)) {
            batch->missing = true;
            return 0;
        }
        lua_pushvalue(L, 4);
        lua_pushinteger(L, m.eventType);
        lua_pushinteger(L, m.netCall);
        lua_pushlstring(L, reinterpret_cast<const char*>(m.data), m.size);
        lua_call(L, 4, 0);
    }
    return 0;
}

// The network inbox as the scripts of one state hear it: connection changes
// and server messages as "Event"."Brocast" calls, the second transport's pairs
// as "Network"."OnSocket" calls.
class ScriptInbox final : public Mina::InboxSink {
public:
    explicit ScriptInbox(lua_State* L)
        : brocast_(L, "Event.Brocast"),
          statusName_(kept(L, "onConnectStatus")),
          eventKey_(kept(L, "Event")),
          brocastKey_(kept(L, "Brocast")),
          packetName_(kept(L, "OnNetPacket")) {}

    bool open() const { return brocast_.valid(); }

    void onConnectStatus(bool success) override {
        brocast_.invoke(KeptString{statusName_}, success);
    }
    void onServerMessage(std::int32_t eventType, std::int32_t netCall,
                         Mina::ByteView payload) override {
        Mina::MessageArgs one{eventType, netCall, payload.data(), payload.size()};
        onServerMessages({&one, 1}, Mina::Liveness(always_, 0));
    }
    // One protected call per read rather than per message: the main thread's
    // share of a message is the script call and its payload string.
    void onServerMessages(std::span<const Mina::MessageArgs> messages,
                          const Mina::Liveness& live) override {
        lua_State* L = packetName_.state();
        engine::lua::detail::CallFrame frame = engine::lua::detail::beginCall(L);
        const int top = lua_gettop(L);
        Batch batch{messages, &live};
        while (batch.next < messages.size() && live()) {
            lua_pushcfunction(L, deliverBatch);
            lua_pushlightuserdata(L, &batch);
            eventKey_.push(L);
            brocastKey_.push(L);
            packetName_.push(L);
            if (lua_pcall(L, 4, 0, frame.handler) != 0) {
                std::string message = engine::lua::detail::errorMessage(L, -1);
                lua_settop(L, top);
                Mina::NetInbox::logFailure("onEventBackFromServer", message.c_str());
            }
            if (batch.missing) {
                batch.missing = false;
                Mina::NetInbox::logFailure("onEventBackFromServer",
                                           "attempt to call 'Event.Brocast' (not a function)");
            }
        }
        lua_settop(L, frame.base);
    }
    void onSocket(int code, const std::shared_ptr<ByteBuffer>& buffer) override {
        ScriptCall::CallMethod("Network", "OnSocket", code, buffer);
    }

private:
    engine::lua::GlobalPath brocast_;
    engine::lua::Reference statusName_;
    engine::lua::Reference eventKey_;
    engine::lua::Reference brocastKey_;
    engine::lua::Reference packetName_;
    const std::atomic<std::uint64_t> always_{0};
};

// The adapter of the state bound last.
std::unique_ptr<ScriptInbox>& scriptInbox() {
    static std::unique_ptr<ScriptInbox> inbox;
    return inbox;
}

// Takes what arrives while no state is open, so nothing piles up.
class DroppingInbox final : public Mina::InboxSink {
public:
    void onConnectStatus(bool) override {}
    void onServerMessage(std::int32_t, std::int32_t, Mina::ByteView) override {}
    void onSocket(int, const std::shared_ptr<ByteBuffer>&) override {}
};

using engine::lua::Bytes;
using engine::lua::ClassRegistry;
using Mina::MinaClient;

void bindMinaClient(ClassRegistry& classes) {
    classes.define<MinaClient>("MinaClient")
        .constructor([] { return MinaClient::create(); })
        .staticProperty("app", [] { return MinaClient::app(); })
        .method("ConnectServer", &MinaClient::ConnectServer)
        .method("SendClientCall", &MinaClient::SendClientCall)
        .method("SendClientCallWithZip",
                [](MinaClient& c, int requestEvent, std::optional<Bytes> payload) {
                    return c.SendClientCallWithZip(requestEvent, payload ? &*payload : nullptr);
                })
        .method("SendClienCallByString",
                [](MinaClient& c, int requestEvent, const std::string& text) {
                    return c.SendClienCallByString(requestEvent, text);
                })
        .method("SendClientParamCall",
                [](MinaClient& c, int requestEvent, const std::string& text) {
                    return c.SendClientParamCall(requestEvent, text);
                })
        .method("NetIsConnect", &MinaClient::NetIsConnect)
        .method("Close", &MinaClient::Close)
        .method("reset", &MinaClient::reset)
        .method("OnDisconnected", &MinaClient::OnDisconnected)
        .method("destroy", &MinaClient::destroy);
}

void bindByteBuffer(ClassRegistry& classes) {
    classes.define<ByteBuffer>("ByteBuffer")
        .constructor([] { return std::make_shared<ByteBuffer>(); })
        .constructor([](Bytes data) { return std::make_shared<ByteBuffer>(std::move(data)); })
        .method("WriteByte", &ByteBuffer::WriteByte)
        .method("WriteShort", &ByteBuffer::WriteShort)
        .method("WriteInt", &ByteBuffer::WriteInt)
        .method("WriteLong", &ByteBuffer::WriteLong)
        .method("WriteFloat", &ByteBuffer::WriteFloat)
        .method("WriteDouble", &ByteBuffer::WriteDouble)
        .method("WriteString", [](ByteBuffer& b, const std::string& v) { b.WriteString(v); })
        .method("WriteBytes", &ByteBuffer::WriteBytes)
        .method("WriteBuffer", &ByteBuffer::WriteBuffer)
        .method("ReadByte", &ByteBuffer::ReadByte)
        .method("ReadShort", &ByteBuffer::ReadShort)
        .method("ReadInt", &ByteBuffer::ReadInt)
        .method("ReadLong", &ByteBuffer::ReadLong)
        .method("ReadFloat", &ByteBuffer::ReadFloat)
        .method("ReadDouble", &ByteBuffer::ReadDouble)
        .method("ReadString", &ByteBuffer::ReadString)
        .method("ReadBytes", &ByteBuffer::ReadBytes)
        .method("ReadBuffer", &ByteBuffer::ReadBuffer)
        .method("ToBytes", &ByteBuffer::ToBytes)
        .method("Flush", &ByteBuffer::Flush)
        .method("Close", &ByteBuffer::Close);
}

void bindNetworkManager(ClassRegistry& classes) {
    classes.define<NetworkManager>("NetworkManager")
        .base<Manager>()
        .method("OnInit", &NetworkManager::OnInit)
        .method("Unload", &NetworkManager::Unload)
        .method("CallMethod",
                [](NetworkManager& m, const std::string& func,
                   std::optional<std::vector<engine::lua::Value>> args) {
                    auto results =
                        m.CallMethod(func, args ? std::move(*args) : LuaManager::Values{});
                    return results ? std::move(*results) : LuaManager::Values{};
                })
        .staticFunction("AddEvent",
                        // The queue keeps its own copy of the script's buffer.
                        [](int code, const ByteBuffer& data) {
                            NetworkManager::AddEvent(code, std::make_shared<ByteBuffer>(data));
                        })
        .method("SendConnect", &NetworkManager::SendConnect)
        .method("SendMessage", &NetworkManager::SendMessage);
}

void bindConstants(ClassRegistry& classes) {
    classes.define<Protocal>("Protocal")
        .staticProperty("Connect", [] { return Protocal::Connect; })
        .staticProperty("Exception", [] { return Protocal::Exception; })
        .staticProperty("Disconnect", [] { return Protocal::Disconnect; });
    classes.enumeration("DisType", {{"Exception", 0}, {"Disconnect", 1}});
}

}  // namespace

void NetBindings::bind(engine::lua::State& state) {
    scriptInbox() = std::make_unique<ScriptInbox>(state.raw());
    ClassRegistry& classes = state.classes();
    bindMinaClient(classes);
    bindByteBuffer(classes);
    bindNetworkManager(classes);
    bindConstants(classes);
}

void NetBindings::drainInbox() {
    ScriptInbox* scripts = scriptInbox().get();
    if (scripts && scripts->open()) return Mina::NetInbox::instance().drain(*scripts);
    DroppingInbox dropping;
    Mina::NetInbox::instance().drain(dropping);
}

}  // namespace city
