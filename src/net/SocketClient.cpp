/*
 * Runs the scripts' second socket on a framed link and turns what happens there into (code,
 * buffer) events. Bytes read go through OnReceive, which cuts them into frames, to
 * OnReceivedMessage, which takes the code off the front and queues the rest. Failed connects and
 * lost reads meet in OnDisconnected, which closes the link before it queues the event. Outgoing
 * buffers pass through SendMessage to WriteMessage, which puts the length in front and gives the
 * frame to the link.
 */
#include "net/SocketClient.h"

#include <cstring>

#include "core/config/AppConst.h"
#include "engine/scene/Log.h"
#include "net/NetInbox.h"
#include "net/NetworkManager.h"

namespace city {

namespace {

std::shared_ptr<ByteBuffer> codeBuffer(int code) {
    ByteBuffer writer;
    writer.WriteShort(code);
    return std::make_shared<ByteBuffer>(writer.ToBytes());
}

}  // namespace

SocketClient::SocketClient()
    : link_(
          *this, [this] { return std::span<std::uint8_t>(byteBuffer_, MAX_READ); },
          [this](Mina::FrameStream<ShortFrame>& frames, const std::uint8_t* bytes, std::size_t n) {
              OnReceive(frames, bytes, n);
          }) {}

// link_ is declared after byteBuffer_ and so is destroyed first: its I/O thread is joined before
// the array it reads into goes away.
SocketClient::~SocketClient() = default;

void SocketClient::OnRegister() {
    link_.clearPending();
}

void SocketClient::OnRemove() {
    Close();
}

void SocketClient::SendConnect() {
    ConnectServer(AppConst::SocketAddress, AppConst::SocketPort);
}

bool SocketClient::isConnected() const {
    return link_.connected();
}

void SocketClient::ConnectServer(const std::string& host, int port) {
    Close();
    // This has to follow Close, which waits for a read being handed on; otherwise the old
    // connection's last bytes could land in the frames after they were cleared.
    link_.clearPending();
    try {
        link_.connect(host, port);
    } catch (const std::exception& e) {
        Close();
        engine::log::error(e.what());
    }
}

void SocketClient::linkConnected(const std::error_code& ec) {
    // A connect that completes without a connection is reported as a loss,
    // so the scripts hear of it.
    if (ec) return OnDisconnected(DisType::Exception, ec.message());
    NetworkManager::AddEvent(Protocal::Connect, std::make_shared<ByteBuffer>());
}

void SocketClient::linkReadFailed(bool orderly, const std::string& reason) {
    OnDisconnected(orderly ? DisType::Disconnect : DisType::Exception, reason);
}

void SocketClient::OnReceive(Mina::FrameStream<ShortFrame>& frames, const std::uint8_t* bytes,
                             std::size_t length) {
    frames.append(bytes, length,
                  [this](const std::uint8_t*, const std::uint8_t* payload, std::size_t size) {
                      OnReceivedMessage(payload, size);
                  });
}

void SocketClient::OnReceivedMessage(const std::uint8_t* payload, std::size_t length) {
    auto buffer = std::make_shared<ByteBuffer>(ByteBuffer::Bytes(payload, payload + length));
    // Reading the code moves the buffer on, so the receiver starts at the bytes after it.
    int code = buffer->ReadUnsignedShort();
    NetworkManager::AddEvent(code, std::move(buffer));
}

void SocketClient::SendMessage(ByteBuffer& buffer) {
    WriteMessage(buffer.ToBytes());
    buffer.Close();
}

void SocketClient::WriteMessage(const ByteBuffer::Bytes& message) {
    if (message.size() > 0xFFFF) {
        // The length field cannot say more; a cut frame would derail the stream.
        engine::log::error("OnWrite--->>>message of " + std::to_string(message.size()) +
                           " bytes exceeds 65535");
        return;
    }
    ByteBuffer::Bytes frame(2 + message.size());
    // Low byte first, as ShortFrame reads it: 300 bytes become 0x2C, 0x01, and 0x2C | 0x01 << 8 is
    // 300 again.
    frame[0] = std::uint8_t(message.size());
    frame[1] = std::uint8_t(message.size() >> 8);
    if (!message.empty()) std::memcpy(frame.data() + 2, message.data(), message.size());
    // Not connected: the scripts hear of it as of the main transport.
    if (!link_.write(std::move(frame))) Mina::NetInbox::instance().pushStatus(false);
}

void SocketClient::linkWriteFailed(const std::error_code& ec) {
    // Only logged: the read side notices a dead connection.
    engine::log::error("OnWrite--->>>" + ec.message());
}

void SocketClient::OnDisconnected(DisType dis, const std::string& msg) {
    Close();
    // The code goes out twice, as the event's code and as the buffer's content, whereas a Connect
    // event carries an empty buffer.
    int code = dis == DisType::Exception ? Protocal::Exception : Protocal::Disconnect;
    NetworkManager::AddEvent(code, codeBuffer(code));
    engine::log::error("Connection was closed by the server:>" + msg + " Distype:>" +
                       disTypeName(dis));
}

void SocketClient::Close() {
    link_.close();
}

}  // namespace city
