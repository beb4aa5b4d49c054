#include "net/MinaClient.h"

#include <netinet/in.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <system_error>

#include "engine/scene/Log.h"
#include "net/Event.h"
#include "net/Gzip.h"
#include "net/TcpConnect.h"

namespace Mina {

using asio::ip::tcp;

struct MinaClient::Connection {
    explicit Connection(asio::io_context& io) : socket(io), resolver(io) {}

    tcp::socket socket;
    tcp::resolver resolver;
    // The network stream's lock: starting and finishing reads and writes.
    std::mutex stream;
    std::atomic<bool> connected{false};
    bool closed = false;
    // Frames wait here while a write is in flight, so frames never interleave.
    std::deque<Bytes> writes;
};

namespace {

std::mutex& appMutex() {
    static std::mutex m;
    return m;
}

std::shared_ptr<MinaClient>& appSlot() {
    static std::shared_ptr<MinaClient> app;
    return app;
}

std::int64_t utcMillis() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

std::shared_ptr<MinaClient> MinaClient::create() {
    std::lock_guard guard(appMutex());
    if (appSlot()) throw std::logic_error("Only one instance of MinaClient!");
    std::shared_ptr<MinaClient> client(new MinaClient());
    appSlot() = client;
    client->initialize();
    return client;
}

std::shared_ptr<MinaClient> MinaClient::app() {
    std::lock_guard guard(appMutex());
    return appSlot();
}

MinaClient::MinaClient()
    : work_(asio::make_work_guard(io_)), byteBuffer_(new std::uint8_t[kReceiveBufferSize]()) {
    ioThreads_.emplace_back([this] { io_.run(); });
}

MinaClient::~MinaClient() {
    closeClient();
    work_.reset();
    io_.stop();
    for (std::thread& thread : ioThreads_)
        thread.join();
}

void MinaClient::initialize() {
    if (printLog) logDic_.emplace();
    engine::log::info("clientapp::start()");
    installEvents();
    initMinaClient();
}

void MinaClient::installEvents() {
    Event::registerIn("SendClientCall", *this, "SendClientCall");
}

void MinaClient::initMinaClient() {
    OnRegister();
}

void MinaClient::OnRegister() {
    std::lock_guard guard(receiveMutex_);
    memStream_.clear();
}

EventTarget::Method MinaClient::findEventMethod(std::string_view name) const {
    if (name == "SendClientCall")
        return method<MinaClient>([](MinaClient& self, const EventArgs& args) {
            self.SendClientCall(static_cast<int>(args.integer(0)), args.bytes(1));
        });
    return {};
}

std::int64_t MinaClient::localTimestamp() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return utcMillis() + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

std::shared_ptr<MinaClient::Connection> MinaClient::currentClient() const {
    std::lock_guard guard(clientMutex_);
    return client_;
}

bool MinaClient::NetIsConnect() const {
    auto conn = currentClient();
    return conn && conn->connected;
}

std::size_t MinaClient::pendingBytes() const {
    std::lock_guard guard(receiveMutex_);
    return memStream_.pendingBytes();
}

// ---- connect ----

void MinaClient::ConnectServer(const std::string& host, int port) {
    std::lock_guard life(lifecycle_);
    Close();
    {
        std::lock_guard guard(receiveMutex_);
        memStream_.clear();
    }
    hasDisConect_ = false;
    callID_ = 1;
    {
        std::lock_guard guard(logMutex_);
        if (logDic_) logDic_->clear();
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
        reset();
        ConnectStatus(false);
        engine::log::warning(std::string("log:ConnectServer") + e.what());
    }
}

void MinaClient::OnConnect(const std::shared_ptr<Connection>& conn, const std::error_code& ec) {
    try {
        {
            std::lock_guard stream(conn->stream);
            if (conn->closed) return;  // closed or replaced while connecting
        }
        zeroReceiveBuffer();
        if (ec) throw std::system_error(ec);
        {
            std::lock_guard stream(conn->stream);
            if (conn->closed) return;
            conn->connected = true;
            startRead(conn);
        }
        ConnectStatus(true);
    } catch (const std::exception& e) {
        failIfCurrent(conn, [&] {
            engine::log::warning(fmt::format("连接服务器失败! err: {0}", e.what()));
            ConnectStatus(false);
        });
    }
}

void MinaClient::ConnectStatus(bool success) {
    if (!success && hasDisConect_.exchange(true)) return;
    Event::fireOut("onConnectStatus", {success});
}

template <class F>
void MinaClient::failIfCurrent(const std::shared_ptr<Connection>& conn, F&& onFailure) {
    std::lock_guard life(lifecycle_);
    if (currentClient() != conn) return;
    onFailure();
}

// ---- send ----

int MinaClient::send(int requestEvent, const std::uint8_t* data, std::size_t n, bool bZip) {
    if (!NetIsConnect()) return -1;
    return WriteMessage(static_cast<std::int16_t>(requestEvent), data, n, bZip);
}

int MinaClient::SendClientCall(int requestEvent, const Bytes& protobuf) {
    return send(requestEvent, protobuf.data(), protobuf.size(), false);
}

int MinaClient::SendClientCallWithZip(int requestEvent, const Bytes* protobuf) {
    if (!NetIsConnect() || !protobuf) return -1;
    Bytes packed;
    try {
        packed = Gzip::compress(protobuf->data(), protobuf->size());
    } catch (const std::exception& e) {
        engine::log::error(std::string("log:SendClientCallWithZip") + e.what());
        return -1;
    }
    return WriteMessage(static_cast<std::int16_t>(requestEvent), packed.data(), packed.size(),
                        true);
}

int MinaClient::SendClienCallByString(int requestEvent, std::string_view protobuf) {
    return send(requestEvent, reinterpret_cast<const std::uint8_t*>(protobuf.data()),
                protobuf.size(), false);
}

int MinaClient::SendClientParamCall(int requestEvent, std::string_view protobuf) {
    return SendClienCallByString(requestEvent, protobuf);
}

int MinaClient::WriteMessage(std::int16_t requestEvent, const std::uint8_t* data, std::size_t n,
                             bool bZip) {
    Bytes frame(kRequestHeadSize + n);
    std::uint8_t* p = frame.data();
    writeBE32(p, static_cast<std::uint32_t>(n));
    p[4] = 0;
    p[5] = bZip ? 1 : 0;
    writeBE16(p + 6, static_cast<std::uint16_t>(requestEvent));
    std::int32_t callId = requestEvent == -1 ? 0 : callID_++;
    writeBE32(p + 8, static_cast<std::uint32_t>(callId));
    writeBE64(p + 12, static_cast<std::uint64_t>(localTimestamp()));
    if (n) std::memcpy(p + kRequestHeadSize, data, n);

    auto conn = currentClient();
    if (conn && conn->connected) {
        std::lock_guard stream(conn->stream);
        if (!conn->closed) {
            conn->writes.push_back(std::move(frame));
            if (conn->writes.size() == 1) startWrite(conn);
        }
    } else {
        ConnectStatus(false);
    }
    if (requestEvent != -1) recordSend(callId);
    return callId;
}

void MinaClient::startWrite(const std::shared_ptr<Connection>& conn) {
    asio::async_write(conn->socket, asio::buffer(conn->writes.front()),
                      [this, conn](const std::error_code& ec, std::size_t) { OnWrite(conn, ec); });
}

void MinaClient::OnWrite(const std::shared_ptr<Connection>& conn, const std::error_code& ec) {
    {
        std::lock_guard stream(conn->stream);
        if (conn->closed || !conn->connected) return;
        if (!ec) {
            conn->writes.pop_front();
            if (!conn->writes.empty()) startWrite(conn);
            return;
        }
    }
    failIfCurrent(conn, [&] {
        engine::log::warning("log:OnWrite--->>>" + ec.message());
        Close();
        ConnectStatus(false);
    });
}

// ---- receive ----

void MinaClient::startRead(const std::shared_ptr<Connection>& conn) {
    conn->socket.async_read_some(
        asio::buffer(byteBuffer_.get(), kReceiveBufferSize),
        [this, conn](const std::error_code& ec, std::size_t n) { OnRead(conn, ec, n); });
}

void MinaClient::OnRead(const std::shared_ptr<Connection>& conn, const std::error_code& ec,
                        std::size_t n) {
    std::string failure;
    {
        std::lock_guard receive(receiveMutex_);
        {
            std::lock_guard stream(conn->stream);
            if (conn->closed || !conn->connected) return;
        }
        try {
            if (ec == asio::error::eof || (!ec && n == 0)) {
                failure = "bytesRead < 1";
            } else if (ec) {
                throw std::system_error(ec);
            } else {
                OnReceive(byteBuffer_.get(), n);
                bytesReceived_ += n;
                std::lock_guard stream(conn->stream);
                if (conn->closed) return;
                // Only the bytes just read can be non-zero.
                std::memset(byteBuffer_.get(), 0, n);
                startRead(conn);
                return;
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    failIfCurrent(conn, [&] { OnDisconnected(failure); });
}

void MinaClient::OnReceive(const std::uint8_t* bytes, std::size_t length) {
    receivedMessages_.begin(length + memStream_.pendingBytes());
    memStream_.append(
        bytes, length,
        [this](const std::uint8_t* data, std::size_t n) {
            // Answer timing needs each message seen on its own.
            return logDic_ ? std::size_t(0) : receivedMessages_.cutAll(data, n);
        },
        [this](const std::uint8_t* header, const std::uint8_t* payload, std::size_t size) {
            OnReceivedMessage(payload, size, ServerFrame::compressed(header),
                              ServerFrame::eventType(header), ServerFrame::callId(header));
        });
    if (receivedMessages_.empty()) return;
    std::shared_ptr<const void> block;
    receivedMessages_.take(received_, block);
    Event::fireOutEach("onEventBackFromServer", received_, std::move(block));
}

void MinaClient::OnReceivedMessage(const std::uint8_t* payload, std::size_t length, bool bCompress,
                                   std::int16_t eventType, std::int32_t netCall) {
    if (logDic_) checkAnswerTime(eventType, netCall);
    if (!bCompress) return receivedMessages_.add(eventType, netCall, payload, length);
    Bytes inflated = Gzip::decompress(payload, length, ServerFrame::kMaxPayload);
    receivedMessages_.add(eventType, netCall, inflated.data(), inflated.size());
}

void MinaClient::recordSend(std::int32_t callId) {
    std::lock_guard guard(logMutex_);
    if (logDic_) (*logDic_)[callId] = utcMillis();
}

void MinaClient::checkAnswerTime(std::int16_t eventType, std::int32_t netCall) {
    std::lock_guard guard(logMutex_);
    if (!logDic_ || netCall < 0) return;
    auto it = logDic_->find(netCall);
    if (it == logDic_->end()) return;
    std::int64_t elapsed = utcMillis() - it->second;
    if (elapsed > 1000) engine::log::error(fmt::format("事件{0}耗时{1}毫秒", eventType, elapsed));
    logDic_->erase(it);
}

void MinaClient::zeroReceiveBuffer() {
    std::lock_guard guard(receiveMutex_);
    std::memset(byteBuffer_.get(), 0, kReceiveBufferSize);
}

// ---- lifecycle ----

void MinaClient::OnDisconnected(const std::string& msg) {
    std::lock_guard life(lifecycle_);
    engine::log::error("log:OnDisconnected:" + msg);
    reset();
    ConnectStatus(false);
}

void MinaClient::reset() {
    std::lock_guard life(lifecycle_);
    Event::clearFiredEvents();
    Close();
}

void MinaClient::Close() {
    std::lock_guard life(lifecycle_);
    closeClient();
    zeroReceiveBuffer();
}

void MinaClient::closeClient() {
    takeAndClose(clientMutex_, client_);
}

void MinaClient::OnRemove() {
    reset();
    std::lock_guard guard(receiveMutex_);
    memStream_.clear();
}

void MinaClient::destroy() {
    engine::log::warning("MinaClient::destroy()");
    OnRemove();
    Event::deregisterIn(*this);
    std::shared_ptr<MinaClient> self;
    {
        std::lock_guard guard(appMutex());
        if (appSlot().get() == this) self.swap(appSlot());
    }
    // `self` may be the last owner; nothing of this object is used after it goes.
}

}  // namespace Mina
