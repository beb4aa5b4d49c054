/*
 * Prepares an IPv4 socket for connecting, checking the port before it touches the socket.
 */
#include "net/TcpConnect.h"

#include <sys/socket.h>
#include <sys/time.h>

#include <stdexcept>

namespace Mina {

namespace {

void setTimeouts(asio::ip::tcp::socket& socket, int millis) {
    // Whole seconds, then the rest in microseconds: 1500 would give 1 and 500000.
    timeval tv{millis / 1000, (millis % 1000) * 1000};
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
    ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

}  // namespace

void openTcpSocket(asio::ip::tcp::socket& socket, int port) {
    if (port < 0 || port > 65535)
        throw std::out_of_range("port " + std::to_string(port) + " is out of range");
    socket.open(asio::ip::tcp::v4());
    // Options need the native handle that open has just created.
    setTimeouts(socket, 1000);
    socket.set_option(asio::ip::tcp::no_delay(true));
}

}  // namespace Mina
