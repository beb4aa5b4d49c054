#pragma once

#include <cstdint>
#include <string>

#include "net/ByteBuffer.h"
#include "net/FrameStream.h"
#include "net/Protocal.h"
#include "net/TcpLink.h"

namespace city {

// The second transport's frame: a 16-bit little-endian payload length. A
// frame is cut while more than two bytes are unread: every message starts
// with its 16-bit code, so only an empty frame, which no server message is,
// waits for the bytes after it.
struct ShortFrame {
    static constexpr std::size_t kHeaderSize = 2;
    static constexpr bool kNeedsMoreThanHeader = true;
    static std::size_t payloadLength(const std::uint8_t* header) {
        return std::size_t(header[0]) | std::size_t(header[1]) << 8;
    }
};

// The script-driven socket transport. Every message, connect and loss is
// queued as (code, buffer) in the network inbox for the main thread; a
// message's code is the first 16-bit value of its payload.
class SocketClient : private Mina::LinkEvents {
public:
    static constexpr std::size_t MAX_READ = 8192;

    SocketClient();
    ~SocketClient();
    SocketClient(const SocketClient&) = delete;
    SocketClient& operator=(const SocketClient&) = delete;

    void OnRegister();
    void OnRemove();
    // Connects to the build configuration's socket address and port.
    void SendConnect();
    void ConnectServer(const std::string& host, int port);
    // Sends the buffer's bytes as one frame and closes the buffer.
    void SendMessage(ByteBuffer& buffer);
    void WriteMessage(const ByteBuffer::Bytes& message);
    void Close();
    bool isConnected() const;

private:
    void OnReceive(Mina::FrameStream<ShortFrame>& frames, const std::uint8_t* bytes,
                   std::size_t length);
    void OnReceivedMessage(const std::uint8_t* payload, std::size_t length);
    void OnDisconnected(DisType dis, const std::string& msg);

    void linkConnected(const std::error_code& ec) override;
    void linkReadFailed(bool orderly, const std::string& reason) override;
    void linkWriteFailed(const std::error_code& ec) override;

    // Each read lands here; frames are copied out into their buffers.
    std::uint8_t byteBuffer_[MAX_READ];
    Mina::FramedLink<ShortFrame> link_;
};

}  // namespace city
