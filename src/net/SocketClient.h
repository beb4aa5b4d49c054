#pragma once

#include <asio.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "net/ByteBuffer.h"
#include "net/FrameStream.h"
#include "net/Protocal.h"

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
// queued as (code, buffer) on the network manager for the main thread; a
// message's code is the first 16-bit value of its payload.
class SocketClient {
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
    struct Connection;

    void OnConnect(const std::shared_ptr<Connection>& conn, const std::error_code& ec);
    void startRead(const std::shared_ptr<Connection>& conn);
    void OnRead(const std::shared_ptr<Connection>& conn, const std::error_code& ec, std::size_t n);
    void OnReceive(const std::uint8_t* bytes, std::size_t length);
    void OnReceivedMessage(const std::uint8_t* payload, std::size_t length);
    void startWrite(const std::shared_ptr<Connection>& conn);
    void OnWrite(const std::shared_ptr<Connection>& conn, const std::error_code& ec);
    void OnDisconnected(const std::shared_ptr<Connection>& conn, DisType dis,
                        const std::string& msg);
    std::shared_ptr<Connection> current() const;

    asio::io_context io_;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work_;
    std::thread ioThread_;

    mutable std::mutex clientMutex_;
    std::shared_ptr<Connection> client_;
    std::mutex receiveMutex_;
    std::uint8_t byteBuffer_[MAX_READ] = {};
    Mina::FrameStream<ShortFrame> memStream_;
};

}  // namespace city
