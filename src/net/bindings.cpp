// The script surface of the network.
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/lua/Call.h"
#include "engine/lua/GlobalPath.h"
#include "engine/lua/Lua.h"
#include "engine/lua/Reference.h"
#include "engine/scene/Log.h"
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
    // Only borrowed: the Reference has to outlive the call that this argument is pushed for.
    const engine::lua::Reference& ref;
};

}  // namespace
}  // namespace city

// Lets a KeptString be passed like any other call argument. It has to stand before the first use
// in ScriptInbox, since a specialisation must be declared before the template is instantiated for
// that type.
template <>
struct engine::lua::Stack<city::KeptString> {
    static void push(lua_State* L, const city::KeptString& s) { s.ref.push(L); }
};

namespace city {
namespace {

engine::lua::Reference kept(lua_State* L, const char* text) {
    lua_pushstring(L, text);
    // Taken while the string is still on top of the stack; the pop afterwards leaves the stack as
    // it was found.
    engine::lua::Reference ref(L, -1);
    lua_pop(L, 1);
    return ref;
}

// A read's messages handed to "Event"."Brocast" inside one protected call;
// after a failing call the next one resumes after the message that failed.
struct Batch {
    // Both this span and `live` are borrowed from the caller of onServerMessages, so a Batch must
    // not outlive that call.
    std::span<const Mina::MessageArgs> messages;
    const Mina::Liveness* live;
    // Index of the first message not yet tried. It lives outside the protected call, so it
    // survives an error raised inside.
    std::size_t next = 0;
    bool missing = false;  // "Event"."Brocast" was not a function
};

// Stack: 1 the batch, 2 "Event", 3 "Brocast", 4 "OnNetPacket". Leaves the
// function in slot 5 and answers whether there is one.
bool pushBrocast(lua_State* L) {
    // Needs exactly four entries on the stack, because the code below counts on this push landing
    // in slot 5 and the next in slot 6. Raw reads come first: they run no metamethods and are
    // enough when both names are plain table fields.
    lua_pushvalue(L, 2);
    lua_rawget(L, LUA_GLOBALSINDEX);
    if (lua_type(L, 5) == LUA_TTABLE) {
        lua_pushvalue(L, 3);
        lua_rawget(L, 5);
        if (lua_type(L, 6) == LUA_TFUNCTION) {
            // Moves the function from slot 6 over the table in slot 5, leaving the same layout
            // that the slow path promises.
            lua_replace(L, 5);
            return true;
        }
    }
    // A nil on the way may come from a metatable: the full walk.
    lua_settop(L, 4);
    int parts[2];
    lua_pushvalue(L, 2);
    // luaL_ref pops the copy it stores, so after both references the stack is back at four entries
    // for pushPath.
    parts[0] = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushvalue(L, 3);
    parts[1] = luaL_ref(L, LUA_REGISTRYINDEX);
    engine::lua::detail::CallFrame frame{L, 4, 0};
    bool found = engine::lua::detail::pushPath(frame, parts, 2) == LUA_TFUNCTION;
    if (found) lua_replace(L, 5);
    lua_settop(L, found ? 5 : 4);
    // Given back whether or not the function was found; otherwise each slow lookup would leave two
    // entries in the registry.
    luaL_unref(L, LUA_REGISTRYINDEX, parts[0]);
    luaL_unref(L, LUA_REGISTRYINDEX, parts[1]);
    return found;
}

// Runs as a C function under lua_pcall, so the four values pushed by onServerMessages are its
// slots 1 to 4. A Lua error may leave by a long jump, so locals here should need no destructor.
int deliverBatch(lua_State* L) {
    auto* batch = static_cast<Batch*>(lua_touserdata(L, 1));
    // Liveness is asked before each message, since the script call for the one before may have
    // changed the answer; the remaining messages are then left undelivered.
    while (batch->next < batch->messages.size() && (*batch->live)()) {
        // Advanced before the call, so a message whose handler fails is not tried again.
        const Mina::MessageArgs& m = batch->messages[batch->next++];
        // Looked up anew for each message, so a handler that replaces Event.Brocast changes what
        // the next message reaches.
        if (!pushBrocast(L)) {
            // Returns normally instead of raising an error. `next` has already passed this
            // message, so the outer loop warns once and goes on with the following one.
            batch->missing = true;
            return 0;
        }
        lua_pushvalue(L, 4);
        lua_pushinteger(L, m.eventType);
        lua_pushinteger(L, m.netCall);
        // Pushed with its size, so zero bytes inside the payload are kept; Lua makes its own copy.
        lua_pushlstring(L, reinterpret_cast<const char*>(m.data), m.size);
        // Consumes the function and its four arguments and keeps no results, which brings the
        // stack back to the four entries that pushBrocast needs.
        lua_call(L, 4, 0);
    }
    return 0;
}

// The network inbox as the scripts of one state hear it: connection changes
// and server messages as "Event"."Brocast" calls, the second transport's pairs
// as "Network"."OnSocket" calls.
class ScriptInbox final : public Mina::InboxSink {
public:
    // The names are made into strings once per state here, then pushed by reference for each
    // event.
    explicit ScriptInbox(lua_State* L)
        : brocast_(L, "Event.Brocast"),
          statusName_(kept(L, "onConnectStatus")),
          eventKey_(kept(L, "Event")),
          brocastKey_(kept(L, "Brocast")),
          packetName_(kept(L, "OnNetPacket")) {}

    // The path to Event.Brocast stands for the whole adapter: once it is no longer valid,
    // drainInto stops choosing this sink.
    bool open() const { return brocast_.valid(); }

    void onConnectStatus(bool success) override {
        if (open()) brocast_.invokeIfPresent(KeptString{statusName_}, success);
    }
    void onServerMessage(std::int32_t eventType, std::int32_t netCall,
                         Mina::ByteView payload) override {
        // A batch of one on this stack frame, which is enough because onServerMessages is done
        // with the span when it returns.
        Mina::MessageArgs one{eventType, netCall, payload.data(), payload.size()};
        onServerMessages({&one, 1}, Mina::Liveness(always_, 0));
    }
    // One protected call per read rather than per message: the main thread's
    // share of a message is the script call and its payload string.
    void onServerMessages(std::span<const Mina::MessageArgs> messages,
                          const Mina::Liveness& live) override {
        lua_State* L = packetName_.state();
        if (!L) return;  // closed since the drain began
        engine::lua::detail::CallFrame frame = engine::lua::detail::beginCall(L);
        // Taken after beginCall, so cutting back to it drops an error message but keeps what
        // beginCall put on the stack for the next lua_pcall. The final cut to frame.base removes
        // that too.
        const int top = lua_gettop(L);
        Batch batch{messages, &live};
        // Goes round again only after an error or a miss. With five messages where the third
        // fails, the first call handles indexes 0 to 2 and stops with next at 3, and the second
        // call delivers 3 and 4.
        while (batch.next < messages.size() && live()) {
            // Returns without restoring the stack, because the interpreter it belonged to is gone.
            if (!packetName_.valid()) return;  // a script closed its interpreter
            // The push order fixes the slots that deliverBatch and pushBrocast use: batch,
            // "Event", "Brocast", "OnNetPacket".
            lua_pushcfunction(L, deliverBatch);
            lua_pushlightuserdata(L, &batch);
            eventKey_.push(L);
            brocastKey_.push(L);
            packetName_.push(L);
            if (lua_pcall(L, 4, 0, frame.handler) != 0) {
                // Copied into a std::string before the stack is cut, since the Lua string may be
                // collected once it is popped.
                std::string message = engine::lua::detail::errorMessage(L, -1);
                lua_settop(L, top);
                Mina::NetInbox::logFailure("onEventBackFromServer", message.c_str());
            }
            if (batch.missing) {
                // A miss, as for any missing script function: logged, nothing called.
                batch.missing = false;
                engine::log::warning("lua: no function 'Event.Brocast'");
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
    // Stays 0 for the adapter's whole life. The single-message path builds its Liveness on it, as
    // onServerMessage is given none.
    const std::atomic<std::uint64_t> always_{0};
};

// The adapter of the state bound last.
std::unique_ptr<ScriptInbox>& scriptInbox() {
    // Empty until the first bind; drainInto treats that like a closed state and drops the events.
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

// Drains one lane into the adapter when its state is open, else drops it.
void drainInto(void (Mina::NetInbox::*drain)(Mina::InboxSink&)) {
    // The lane comes in as a member pointer, so both public drains share one test for an open
    // state. The lane is drained either way; only the sink differs.
    Mina::NetInbox& inbox = Mina::NetInbox::instance();
    ScriptInbox* scripts = scriptInbox().get();
    if (scripts && scripts->open()) return (inbox.*drain)(*scripts);
    DroppingInbox dropping;
    (inbox.*drain)(dropping);
}

using engine::lua::Bytes;
using engine::lua::ClassRegistry;
using Mina::MinaClient;

// Each doc call describes the entry just before it, and the braces name that entry's parameters,
// so a new method belongs above its own doc line.
void bindMinaClient(ClassRegistry& classes) {
    classes.define<MinaClient>("MinaClient")
        .doc(
            "The framed TCP connection to the game server; scripts reach the one client as "
            "MinaClient.app.")
        .constructor([] { return MinaClient::create(); })
        .doc("A client that is not connected (the runtime makes the one MinaClient.app).")
        .staticProperty("app", [] { return MinaClient::app(); })
        .doc("The one client, or nil before the network bridge started.")
        .method("ConnectServer", &MinaClient::ConnectServer)
        .doc("Connects to the server; the outcome arrives as the event onConnectStatus.",
             {"host", "port"})
        .method("SendClientCall", &MinaClient::SendClientCall)
        .doc(
            "Sends a request of the event type with a payload; returns its call id, 0 for type -1, "
            "-1 when not connected.",
            {"eventType", "payload"})
        .method("SendClientCallWithZip",
                [](MinaClient& c, int requestEvent, std::optional<Bytes> payload) {
                    // A missing payload is passed on as null. Otherwise the pointer refers to this
                    // lambda's own argument, which lives only until the call returns.
                    return c.SendClientCallWithZip(requestEvent, payload ? &*payload : nullptr);
                })
        .doc("The same with the payload gzip-compressed.", {"eventType", "payload"})
        .method("SendClienCallByString",
                [](MinaClient& c, int requestEvent, const std::string& text) {
                    return c.SendClienCallByString(requestEvent, text);
                })
        .doc("Sends a request with a text payload; returns its call id, or -1 when not connected.",
             {"eventType", "text"})
        .method("SendClientParamCall",
                [](MinaClient& c, int requestEvent, const std::string& text) {
                    return c.SendClientParamCall(requestEvent, text);
                })
        .doc(
            "Sends a request with a parameter text; returns its call id, or -1 when not connected.",
            {"eventType", "text"})
        .method("NetIsConnect", &MinaClient::NetIsConnect)
        .doc("True while connected.")
        .method("Close", &MinaClient::Close)
        .doc("Closes the connection.")
        .method("reset", &MinaClient::reset)
        .doc("Closes the connection and drops what was half received.")
        .method("OnDisconnected", &MinaClient::OnDisconnected)
        .doc("Reports a lost connection with the reason and closes it.", {"reason"})
        .method("destroy", &MinaClient::destroy)
        .doc(
            "Closes the connection and stops listening for events; the bridge calls it at the "
            "end.");
}

// The reads have to mirror the writes in order and kind. By the docs below, five bytes take 7 with
// WriteString, 9 with WriteBytes and 5 with WriteBuffer, so a text cannot be read back with
// ReadBytes.
void bindByteBuffer(ClassRegistry& classes) {
    classes.define<ByteBuffer>("ByteBuffer")
        .doc(
            "A buffer of bytes written and read in order (big-endian numbers, length-prefixed "
            "texts).")
        .constructor([] { return std::make_shared<ByteBuffer>(); })
        .doc("An empty buffer for writing, or one that reads the given bytes.", {"bytes"})
        .constructor([](Bytes data) { return std::make_shared<ByteBuffer>(std::move(data)); })
        .method("WriteByte", &ByteBuffer::WriteByte)
        .doc("Appends one byte.")
        .method("WriteShort", &ByteBuffer::WriteShort)
        .doc("Appends a 16-bit integer.")
        .method("WriteInt", &ByteBuffer::WriteInt)
        .doc("Appends a 32-bit integer.")
        .method("WriteLong", &ByteBuffer::WriteLong)
        .doc("Appends a 64-bit integer.")
        .method("WriteFloat", &ByteBuffer::WriteFloat)
        .doc("Appends a 32-bit float.")
        .method("WriteDouble", &ByteBuffer::WriteDouble)
        .doc("Appends a 64-bit float.")
        .method("WriteString", [](ByteBuffer& b, const std::string& v) { b.WriteString(v); })
        .doc("Appends a text with its 16-bit length first.", {"text"})
        .method("WriteBytes", &ByteBuffer::WriteBytes)
        .doc("Appends bytes with their 32-bit length first.", {"bytes"})
        .method("WriteBuffer", &ByteBuffer::WriteBuffer)
        .doc("Appends bytes as they are.", {"bytes"})
        .method("ReadByte", &ByteBuffer::ReadByte)
        .doc("Reads one byte.")
        .method("ReadShort", &ByteBuffer::ReadShort)
        .doc("Reads a signed 16-bit integer, as WriteShort wrote it.")
        .method("ReadInt", &ByteBuffer::ReadInt)
        .doc("Reads a 32-bit integer.")
        .method("ReadLong", &ByteBuffer::ReadLong)
        .doc("Reads a 64-bit integer.")
        .method("ReadFloat", &ByteBuffer::ReadFloat)
        .doc("Reads a 32-bit float.")
        .method("ReadDouble", &ByteBuffer::ReadDouble)
        .doc("Reads a 64-bit float.")
        .method("ReadString", &ByteBuffer::ReadString)
        .doc("Reads a text written by WriteString.")
        .method("ReadBytes", &ByteBuffer::ReadBytes)
        .doc("Reads bytes written by WriteBytes.")
        .method("ReadBuffer", &ByteBuffer::ReadBuffer)
        .doc("Reads the rest of the bytes.")
        .method("ToBytes", &ByteBuffer::ToBytes)
        .doc("Everything written so far.")
        .method("Flush", &ByteBuffer::Flush)
        .doc("Finishes pending writes.")
        .method("Close", &ByteBuffer::Close)
        .doc("Releases the buffer.");
}

// The wrappers below bridge optional values and shared ownership; the other entries bind the
// members directly.
void bindNetworkManager(ClassRegistry& classes) {
    classes.define<NetworkManager>("NetworkManager")
        .doc("Hands the second transport's messages to the scripts (Network.OnSocket).")
        .base<Manager>()
        .method("OnInit", &NetworkManager::OnInit)
        .doc("Runs the scripts' network start (Network.Start).")
        .method("Unload", &NetworkManager::Unload)
        .doc("Runs the scripts' network end (Network.Unload).")
        .method("CallMethod",
                [](NetworkManager& m, const std::string& func,
                   std::optional<std::vector<engine::lua::Value>> args) {
                    // Missing arguments become an empty list, and below a call without results
                    // does too, so scripts get a list in both cases.
                    auto results =
                        m.CallMethod(func, args ? std::move(*args) : LuaManager::Values{});
                    return results ? std::move(*results) : LuaManager::Values{};
                })
        .doc("Calls function `func` of the script table Network with the arguments; its results.",
             {"func", "args"})
        .staticFunction("AddEvent",
                        // The queue keeps its own copy of the script's buffer.
                        [](int code, const ByteBuffer& data) {
                            NetworkManager::AddEvent(code, std::make_shared<ByteBuffer>(data));
                        })
        .doc("Queues a message of the type for the scripts, delivered on the next frame.",
             {"type", "buffer"})
        .method("SendConnect", &NetworkManager::SendConnect)
        .doc("Connects the second transport to the configured address.")
        .method("SendMessage", &NetworkManager::SendMessage)
        .doc("Sends a buffer over the second transport.");
}

void bindConstants(ClassRegistry& classes) {
    classes.define<Protocal>("Protocal")
        .doc("The message types of the second transport's own events.")
        .staticProperty("Connect", [] { return Protocal::Connect; })
        .doc("Sent when the connection is made.")
        .staticProperty("Exception", [] { return Protocal::Exception; })
        .doc("Sent when the connection failed or broke.")
        .staticProperty("Disconnect", [] { return Protocal::Disconnect; })
        .doc("Sent when the connection was closed.");
    // The numbers are written out rather than taken from DisType, so a change to that enum has to
    // be repeated here.
    classes.enumeration(
        "DisType", {{"Exception", 0, "It failed or broke."}, {"Disconnect", 1, "It was closed."}},
        "Why the second transport's connection ended.");
}

}  // namespace

void NetBindings::bind(engine::lua::State& state) {
    // Replaces the adapter of an earlier state, so from here on drained events reach only this
    // one.
    scriptInbox() = std::make_unique<ScriptInbox>(state.raw());
    ClassRegistry& classes = state.classes();
    bindMinaClient(classes);
    bindByteBuffer(classes);
    bindNetworkManager(classes);
    bindConstants(classes);
}

// Handlers run inside this call, on the calling thread, which therefore has to be the one that may
// use the interpreter.
void NetBindings::drainServerEvents() {
    drainInto(&Mina::NetInbox::drainServer);
}

// Separate from the server lane, so the caller decides when each is delivered; these pairs end in
// Network.OnSocket, one script call per pair.
void NetBindings::drainSocketEvents() {
    drainInto(&Mina::NetInbox::drainSocket);
}

}  // namespace city
