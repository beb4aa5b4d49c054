#include "net/SocketClient.h"

#include <cstring>

#include "core/AppConst.h"
#include "engine/scene/Log.h"
#include "net/Event.h"
#include "net/NetworkManager.h"
#include "net/TcpConnect.h"

namespace city {

using asio::ip::tcp;

struct SocketClient::Connection {
    explicit Connection(asio::io_context& io) : socket(io), resolver(io) {}

    tcp::socket socket;
    tcp::resolver resolver;
    std::mutex stream;  // starting and finishing reads and writes
    std::atomic<bool> connected{false};
    bool closed = false;
    std::deque<ByteBuffer::Bytes> writes;
};

namespace {

std::shared_ptr<ByteBuffer> codeBuffer(int code) {
    ByteBuffer writer;
    writer.WriteShort(code);
    return std::make_shared<ByteBuffer>(writer.ToBytes());
}

}  // namespace

SocketClient::SocketClient() : work_(asio::make_work_guard(io_)) {
    ioThread_ = std::thread([this] { io_.run(); });
}

SocketClient::~SocketClient() {
    Close();
    work_.reset();
    io_.stop();
    ioThread_.join();
}

void SocketClient::OnRegister() {
    std::lock_guard guard(receiveMutex_);
    memStream_.clear();
}

void SocketClient::OnRemove() {
    Close();
}

void SocketClient::SendConnect() {
    ConnectServer(AppConst::SocketAddress, AppConst::SocketPort);
}

std::shared_ptr<SocketClient::Connection> SocketClient::current() const {
    std::lock_guard guard(clientMutex_);
    return client_;
}

bool SocketClient::isConnected() const {
    auto conn = current();
    return conn && conn->connected;
}

void SocketClient::ConnectServer(const std::string& host, int port) {
    Close();
    {
        std::lock_guard guard(receiveMutex_);
        memStream_.clear();
    }
    try {
        auto conn = std::make_shared<Connection>(io_);
        Mina::openTcpSocket(conn->socket, port);
        {
            std::lock_guard guard(clientMutex_);
            client_ = conn;
        }
        Mina::resolveAndConnect(conn, host, port,
                                [this, conn](const std::error_code& ec) { OnConnect(conn, ec); });
    } catch (const std::exception& e) {
        Close();
        engine::log::error(e.what());
    }
}

void SocketClient::OnConnect(const std::shared_ptr<Connection>& conn, const std::error_code& ec) {
    {
        std::lock_guard stream(conn->stream);
        if (conn->closed) return;
        if (!ec) {
            conn->connected = true;
            startRead(conn);
        }
    }
    // A connect that completes without a connection is reported as a loss,
    // so the scripts hear of it.
    if (ec) return OnDisconnected(conn, DisType::Exception, ec.message());
    NetworkManager::AddEvent(Protocal::Connect, std::make_shared<ByteBuffer>());
}

void SocketClient::startRead(const std::shared_ptr<Connection>& conn) {
    conn->socket.async_read_some(
        asio::buffer(byteBuffer_, MAX_READ),
        [this, conn](const std::error_code& ec, std::size_t n) { OnRead(conn, ec, n); });
}

void SocketClient::OnRead(const std::shared_ptr<Connection>& conn, const std::error_code& ec,
                          std::size_t n) {
    DisType dis = DisType::Exception;
    std::string failure;
    {
        std::lock_guard receive(receiveMutex_);
        {
            std::lock_guard stream(conn->stream);
            if (conn->closed || !conn->connected) return;
        }
        try {
            if (ec == asio::error::eof || (!ec && n == 0)) {
                dis = DisType::Disconnect;
                failure = "bytesRead < 1";
            } else if (ec) {
                failure = ec.message();
            } else {
                OnReceive(byteBuffer_, n);
                std::lock_guard stream(conn->stream);
                if (conn->closed) return;
                std::memset(byteBuffer_, 0, n);
                startRead(conn);
                return;
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    OnDisconnected(conn, dis, failure);
}

void SocketClient::OnReceive(const std::uint8_t* bytes, std::size_t length) {
    memStream_.append(bytes, length,
                      [this](const std::uint8_t*, const std::uint8_t* payload, std::size_t size) {
                          OnReceivedMessage(payload, size);
                      });
}

void SocketClient::OnReceivedMessage(const std::uint8_t* payload, std::size_t length) {
    auto buffer = std::make_shared<ByteBuffer>(ByteBuffer::Bytes(payload, payload + length));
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
    auto conn = current();
    if (!conn || !conn->connected) {
        Mina::Event::fireOut("onConnectStatus", {false});
        return;
    }
    ByteBuffer::Bytes frame(2 + message.size());
    frame[0] = std::uint8_t(message.size());
    frame[1] = std::uint8_t(message.size() >> 8);
    if (!message.empty()) std::memcpy(frame.data() + 2, message.data(), message.size());
    std::lock_guard stream(conn->stream);
    if (conn->closed) return;
    conn->writes.push_back(std::move(frame));
    if (conn->writes.size() == 1) startWrite(conn);
}

void SocketClient::startWrite(const std::shared_ptr<Connection>& conn) {
    asio::async_write(conn->socket, asio::buffer(conn->writes.front()),
                      [this, conn](const std::error_code& ec, std::size_t) { OnWrite(conn, ec); });
}

void SocketClient::OnWrite(const std::shared_ptr<Connection>& conn, const std::error_code& ec) {
    std::lock_guard stream(conn->stream);
    if (conn->closed) return;
    if (ec) {
        // Only logged: the read side notices a dead connection.
        engine::log::error("OnWrite--->>>" + ec.message());
        conn->writes.clear();
        return;
    }
    conn->writes.pop_front();
    if (!conn->writes.empty()) startWrite(conn);
}

void SocketClient::OnDisconnected(const std::shared_ptr<Connection>& conn, DisType dis,
                                  const std::string& msg) {
    {
        std::lock_guard guard(clientMutex_);
        if (client_ != conn) return;  // an earlier connection's late news
    }
    Close();
    int code = dis == DisType::Exception ? Protocal::Exception : Protocal::Disconnect;
    NetworkManager::AddEvent(code, codeBuffer(code));
    engine::log::error("Connection was closed by the server:>" + msg + " Distype:>" +
                       disTypeName(dis));
}

void SocketClient::Close() {
    Mina::takeAndClose(clientMutex_, client_);
}

}  // namespace city
