// The script surface of the network.
#include <memory>
#include <optional>
#include <string>

#include "engine/lua/Lua.h"
#include "net/ByteBuffer.h"
#include "net/MinaClient.h"
#include "net/NetBindings.h"
#include "net/NetworkManager.h"
#include "net/Protocal.h"

namespace city {
namespace {

using engine::lua::Bytes;
using engine::lua::ClassRegistry;
using Mina::MinaClient;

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
    classes.enumeration(
        "DisType", {{"Exception", 0, "It failed or broke."}, {"Disconnect", 1, "It was closed."}},
        "Why the second transport's connection ended.");
}

}  // namespace

void NetBindings::bind(engine::lua::State& state) {
    ClassRegistry& classes = state.classes();
    bindMinaClient(classes);
    bindByteBuffer(classes);
    bindNetworkManager(classes);
    bindConstants(classes);
}

}  // namespace city
