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
    ClassRegistry& classes = state.classes();
    bindMinaClient(classes);
    bindByteBuffer(classes);
    bindNetworkManager(classes);
    bindConstants(classes);
}

}  // namespace city
