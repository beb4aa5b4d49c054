#pragma once

#include <asio.hpp>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>

namespace Mina {

// Opens `socket` for IPv4 with one-second send/receive timeouts and no Nagle
// delay. Throws std::out_of_range for a port outside 0..65535, before anything
// is opened.
void openTcpSocket(asio::ip::tcp::socket& socket, int port);

// Resolves `host` and connects `conn->socket`; `done(ec)` runs on the I/O
// thread, except when the connection was closed while the name was resolving.
// `Connection` holds `socket`, `resolver`, the `stream` mutex and `closed`.
template <class Connection, class Done>
void resolveAndConnect(const std::shared_ptr<Connection>& conn, const std::string& host, int port,
                       Done done) {
    using asio::ip::tcp;
    std::lock_guard stream(conn->stream);
    conn->resolver.async_resolve(
        tcp::v4(), host, std::to_string(port),
        [conn, done](const std::error_code& ec, tcp::resolver::results_type results) {
            if (ec) return done(ec);
            std::lock_guard stream(conn->stream);
            if (conn->closed) return;
            asio::async_connect(
                conn->socket, results,
                [done](const std::error_code& ec, const tcp::endpoint&) { done(ec); });
        });
}

// Takes the connection out of `holder` (under `holderMutex`) and ends it once:
// completions still in flight see `closed` and do nothing. `Connection` also
// holds `connected`.
template <class Connection>
void takeAndClose(std::mutex& holderMutex, std::shared_ptr<Connection>& holder) {
    std::shared_ptr<Connection> conn;
    {
        std::lock_guard guard(holderMutex);
        conn.swap(holder);
    }
    if (!conn) return;
    std::lock_guard stream(conn->stream);
    conn->closed = true;
    conn->connected = false;
    std::error_code ignored;
    conn->resolver.cancel();
    conn->socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    conn->socket.close(ignored);
}

}  // namespace Mina
