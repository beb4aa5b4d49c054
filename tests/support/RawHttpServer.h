#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace test {

// A TCP socket on a free loopback port (stored in `port`), listening with
// `backlog` unless that is negative; throws when any step fails.
inline int loopbackSocket(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        (backlog >= 0 && ::listen(fd, backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot open a loopback socket");
    }
    port = ntohs(address.sin_port);
    return fd;
}

// One accepted connection of a RawHttpServer, driven by the test's script.
class RawConnection {
public:
    RawConnection(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

    // The request line and headers, up to the blank line; empty when the
    // peer left first.
    std::string readRequest() {
        std::string request;
        char byte;
        while (request.find("\r\n\r\n") == std::string::npos) {
            if (!waitReadable()) return {};
            if (::recv(fd_, &byte, 1, 0) != 1) return {};
            request.push_back(byte);
        }
        return request;
    }
    // False once the peer has gone or the server stops.
    bool send(std::string_view bytes) {
        while (!bytes.empty()) {
            if (stopping_) return false;
            pollfd entry{fd_, POLLOUT, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            const ssize_t sent =
                ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<size_t>(sent));
        }
        return true;
    }
    // Sends nothing more until the peer closes or the server stops.
    void holdOpen() {
        char byte;
        while (waitReadable() && ::recv(fd_, &byte, 1, 0) > 0) {
        }
    }
    // Waits like holdOpen, but at most `limit`; false when the peer left.
    bool pause(std::chrono::milliseconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end && !stopping_) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 10) > 0) {
                char byte;
                if (::recv(fd_, &byte, 1, MSG_PEEK) <= 0) return false;
            }
        }
        return !stopping_;
    }
    bool stopping() const { return stopping_; }

private:
    bool waitReadable() {
        while (!stopping_) {
            pollfd entry{fd_, POLLIN, 0};
            if (::poll(&entry, 1, 20) > 0) return true;
        }
        return false;
    }

    int fd_;
    const std::atomic<bool>& stopping_;
};

// A loopback TCP server that runs a script on every accepted connection, for
// answers an HTTP library will not give: bodies cut short, bodies ended by a
// close, answers that never come. The connection closes when the script returns.
class RawHttpServer {
public:
    using Script = std::function<void(RawConnection&)>;

    explicit RawHttpServer(Script script) : script_(std::move(script)) {
        listener_ = loopbackSocket(16, port_);
        acceptor_ = std::thread([this] { acceptLoop(); });
        // Only a server whose thread is past its start may be forked beside:
        // a thread starting up can hold the allocator's lock at the fork, and
        // the child would then wait for it forever.
        running_.wait();
    }
    ~RawHttpServer() {
        stopping_ = true;
        acceptor_.join();
        for (Connection& connection : connections_)
            connection.thread.join();
        ::close(listener_);
    }

    int port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    int accepted() const { return accepted_; }

private:
    struct Connection {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };

    void acceptLoop() {
        running_.count_down();
        while (!stopping_) {
            joinFinished();
            pollfd entry{listener_, POLLIN, 0};
            if (::poll(&entry, 1, 20) <= 0) continue;
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0) continue;
            ++accepted_;
            auto done = std::make_shared<std::atomic<bool>>(false);
            connections_.push_back({std::thread([this, fd, done] {
                                        RawConnection connection(fd, stopping_);
                                        script_(connection);
                                        ::shutdown(fd, SHUT_RDWR);
                                        ::close(fd);
                                        *done = true;
                                    }),
                                    done});
        }
    }

    // An ended thread keeps its stack until joined; a server that lives as
    // long as a fuzzing run would otherwise run out of mappings.
    void joinFinished() {
        std::erase_if(connections_, [](Connection& connection) {
            if (!*connection.done) return false;
            connection.thread.join();
            return true;
        });
    }

    Script script_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> accepted_{0};
    std::thread acceptor_;
    std::latch running_{1};
    std::vector<Connection> connections_;  // acceptor thread only, joined after it
};

// A port on 127.0.0.1 that was just free and now has nobody listening.
inline int closedPort() {
    int port = 0;
    ::close(loopbackSocket(-1, port));
    return port;
}

// A loopback port whose listener never accepts and whose queue is full, so a
// connection attempt gets no answer at all (a dead host, without the network).
class UnansweredPort {
public:
    UnansweredPort() {
        listener_ = loopbackSocket(0, port_);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port_));
        // Fill the accept queue; later handshakes are dropped unanswered.
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address));
            fillers_.push_back(fd);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ~UnansweredPort() {
        for (int fd : fillers_)
            ::close(fd);
        ::close(listener_);
    }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

}  // namespace test
