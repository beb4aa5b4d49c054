#pragma once

#include <asio.hpp>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ServerScript.h"
#include "WireFrames.h"

namespace city::demo {

// A loopback game server for the demo, the tests and the benchmarks. One port
// speaks the game server's framing (20-byte requests, 12-byte replies), the
// other the second transport's 16-bit framing. Without a script it answers the
// demo protocol (and echoes second-transport frames); with one it plays the
// script on each connection and only records what the client sends.
class DemoServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;        // 0: any free port
        int shortPort = -1;  // -1: no second-transport port
        int pushMillis = 0;  // 0: no pushes
        std::optional<ServerScript> script;
        std::optional<ServerScript> shortScript;
        // Told of every connection and every closed one, on the serving thread.
        std::function<void(const std::string&)> onEvent;
    };

    explicit DemoServer(Options options);
    ~DemoServer();
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Serves on a thread of its own until stop().
    void start();
    // Serves on the calling thread until stop() (from another thread or a signal).
    void run();
    void stop();
    // Ends run() on SIGINT or SIGTERM.
    void stopOnSignals();

    int port() const { return port_; }
    int shortPort() const { return shortPort_; }

    std::vector<Request> requests() const;
    std::vector<Bytes> shortRequests() const;
    std::size_t connections() const;
    // Waits (at most `limit`, a guard against hangs) until that many arrived.
    bool waitForRequests(std::size_t count, std::chrono::milliseconds limit) const;
    bool waitForShortRequests(std::size_t count, std::chrono::milliseconds limit) const;
    bool waitForConnections(std::size_t count, std::chrono::milliseconds limit) const;

private:
    class Session;
    friend class Session;

    void accept(asio::ip::tcp::acceptor& acceptor, bool shortFraming);
    void record(Request request);
    void recordShort(Bytes payload);
    void tell(const std::string& event) const;
    template <class Pred>
    bool waitFor(Pred pred, std::chrono::milliseconds limit) const;

    Options options_;
    asio::io_context io_;
    asio::ip::tcp::acceptor acceptor_;
    std::optional<asio::ip::tcp::acceptor> shortAcceptor_;
    int port_ = 0;
    int shortPort_ = -1;
    std::thread thread_;
    std::optional<asio::signal_set> signals_;

    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<Request> requests_;
    std::vector<Bytes> shortRequests_;
    std::size_t connections_ = 0;
    std::size_t shortConnections_ = 0;
};

}  // namespace city::demo
