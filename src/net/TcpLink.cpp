/*
 * Drives one TCP connection at a time through asio on a private I/O thread. connect stores a
 * Connection and resolves the host, onConnect starts the read loop, and onRead hands the bytes on
 * before it starts the next read. write fills a queue that onWrite empties frame by frame.
 * Handlers share ownership of their Connection and test `closed` under its stream mutex, so those
 * of an ended connection drop out. The stream mutex may be taken while lifecycle_ or receiveMutex_
 * is held, not the other way round.
 */
#include "net/TcpLink.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <cstring>
#include <deque>
#include <stdexcept>

namespace Mina {

using asio::ip::tcp;

struct TcpLink::Connection {
    explicit Connection(asio::io_context& io) : socket(io), resolver(io) {}

    tcp::socket socket;
    tcp::resolver resolver;
    // The network stream's lock: starting and finishing reads and writes.
    std::mutex stream;
    // Atomic because connected() and write() look at it without the stream lock; `closed` is read
    // and written only under that lock.
    std::atomic<bool> connected{false};
    bool closed = false;
    // Frames wait here while a write is in flight, so frames never interleave.
    std::deque<Bytes> writes;
};

namespace {

void setTimeouts(tcp::socket& socket, int millis) {
    timeval tv{millis / 1000, (millis % 1000) * 1000};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

void openSocket(tcp::socket& socket, int port) {
    if (port < 0 || port > 65535)
        throw std::out_of_range("port " + std::to_string(port) + " is out of range");
    socket.open(tcp::v4());
    setTimeouts(socket, 1000);
    socket.set_option(tcp::no_delay(true));
}

}  // namespace

TcpLink::TcpLink(LinkEvents& events, ReadBuffer readBuffer, Receive receive)
    : events_(events),
      readBuffer_(std::move(readBuffer)),
      receive_(std::move(receive)),
      work_(asio::make_work_guard(io_)) {
    // Started in the body, once every member exists; the work guard keeps run() from returning
    // while no operation is pending.
    ioThread_ = std::thread([this] { io_.run(); });
}

TcpLink::~TcpLink() {
    close();
    work_.reset();
    io_.stop();
    // The thread must end before the members its handlers use. It cannot join itself, so the link
    // must not be destroyed from one of its own callbacks.
    ioThread_.join();
}

std::shared_ptr<TcpLink::Connection> TcpLink::current() const {
    std::lock_guard guard(holderMutex_);
    return conn_;
}

bool TcpLink::connected() const {
    auto conn = current();
    return conn && conn->connected;
}

template <class F>
void TcpLink::ifCurrent(const std::shared_ptr<Connection>& conn, F&& report) {
    std::lock_guard life(lifecycle_);
    // lifecycle_ stays held through the report, so no connect or close on another thread can swap
    // the connection between this test and the owner's reaction.
    if (current() != conn) return;  // an earlier connection's late news
    report();
}

void TcpLink::connect(const std::string& host, int port) {
    std::lock_guard life(lifecycle_);
    close();
    auto conn = std::make_shared<Connection>(io_);
    // A bad port throws here, before conn_ is set, so no half-made connection is left in the
    // holder.
    openSocket(conn->socket, port);
    {
        std::lock_guard guard(holderMutex_);
        conn_ = conn;
    }
    std::lock_guard stream(conn->stream);
    conn->resolver.async_resolve(
        tcp::v4(), host, std::to_string(port),
        [this, conn](const std::error_code& ec, tcp::resolver::results_type results) {
            // Called before the lock below is taken, because onConnect locks the same
            // non-recursive mutex.
            if (ec) return onConnect(conn, ec);
            std::lock_guard stream(conn->stream);
            if (conn->closed) return;
            asio::async_connect(conn->socket, results,
                                [this, conn](const std::error_code& ec, const tcp::endpoint&) {
                                    onConnect(conn, ec);
                                });
        });
}

void TcpLink::onConnect(const std::shared_ptr<Connection>& conn, const std::error_code& ec) {
    {
        std::lock_guard stream(conn->stream);
        if (conn->closed) return;  // closed or replaced while connecting
    }
    if (ec) return ifCurrent(conn, [&] { events_.linkConnected(ec); });
    {
        std::lock_guard stream(conn->stream);
        if (conn->closed) return;
        conn->connected = true;
        // The read is started before the owner hears of the connection, but its completion runs on
        // this same thread and so cannot overtake linkConnected.
        startRead(conn);
    }
    events_.linkConnected(ec);
}

// The caller holds the stream lock. Only onConnect and a finished onRead call this, which keeps a
// single read outstanding per connection.
void TcpLink::startRead(const std::shared_ptr<Connection>& conn) {
    std::span<std::uint8_t> buffer = readBuffer_();
    conn->socket.async_read_some(
        asio::buffer(buffer.data(), buffer.size()),
        [this, conn, bytes = buffer.data()](const std::error_code& ec, std::size_t n) {
            onRead(conn, bytes, ec, n);
        });
}

void TcpLink::onRead(const std::shared_ptr<Connection>& conn, const std::uint8_t* bytes,
                     const std::error_code& ec, std::size_t n) {
    bool orderly = false;
    std::string failure;
    {
        std::lock_guard receive(receiveMutex_);
        {
            std::lock_guard stream(conn->stream);
            if (conn->closed || !conn->connected) return;
        }
        try {
            if (ec == asio::error::eof || (!ec && n == 0)) {
                orderly = true;
                failure = "bytesRead < 1";
            } else if (ec) {
                failure = ec.message();
            } else {
                // Runs without the stream lock, so writes go on meanwhile, but under
                // receiveMutex_: the callback must not call close or connect, which would wait for
                // that mutex forever. What it throws becomes the read's failure.
                receive_(bytes, n);
                bytesReceived_ += n;
                std::lock_guard stream(conn->stream);
                // close may have run on another thread while the bytes were being handled.
                if (conn->closed) return;
                startRead(conn);
                return;
            }
        } catch (const std::exception& e) {
            failure = e.what();
        }
    }
    // Reported only after receiveMutex_ is released, since an owner that reacts with close() takes
    // it again.
    ifCurrent(conn, [&] { events_.linkReadFailed(orderly, failure); });
}

bool TcpLink::write(Bytes frame) {
    auto conn = current();
    if (!conn || !conn->connected) return false;
    std::lock_guard stream(conn->stream);
    if (conn->closed) return true;  // closing under us: the loss is reported by its side
    conn->writes.push_back(std::move(frame));
    // Size 1 means that nothing was in flight. A second frame makes it 2 and waits until onWrite
    // has removed the first.
    if (conn->writes.size() == 1) startWrite(conn);
    return true;
}

void TcpLink::startWrite(const std::shared_ptr<Connection>& conn) {
    // asio reads straight from the front element; push_back on a deque does not move it, and it is
    // popped only on completion.
    asio::async_write(conn->socket, asio::buffer(conn->writes.front()),
                      [this, conn](const std::error_code& ec, std::size_t) { onWrite(conn, ec); });
}

void TcpLink::onWrite(const std::shared_ptr<Connection>& conn, const std::error_code& ec) {
    {
        std::lock_guard stream(conn->stream);
        if (conn->closed || !conn->connected) return;
        if (!ec) {
            conn->writes.pop_front();
            if (!conn->writes.empty()) startWrite(conn);
            return;
        }
        conn->writes.clear();
    }
    ifCurrent(conn, [&] { events_.linkWriteFailed(ec); });
}

void TcpLink::close() {
    std::lock_guard life(lifecycle_);
    std::shared_ptr<Connection> conn;
    {
        std::lock_guard guard(holderMutex_);
        // Taking the pointer out lets one caller end the connection; a second close finds null and
        // skips to the wait below.
        conn.swap(conn_);
    }
    if (conn) {
        // Completions still in flight see `closed` and do nothing.
        std::lock_guard stream(conn->stream);
        conn->closed = true;
        conn->connected = false;
        std::error_code ignored;
        conn->resolver.cancel();
        conn->socket.shutdown(tcp::socket::shutdown_both, ignored);
        conn->socket.close(ignored);
    }
    // A read being handed on finishes first.
    std::lock_guard receive(receiveMutex_);
}

}  // namespace Mina
