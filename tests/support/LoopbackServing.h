#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace test {

// Binds `server` to a free port on 127.0.0.1 and serves it on `thread`,
// returning once its loop runs (a stop before then would not end it) or has
// ended for want of a port. The port; -1 when none could be bound.
inline int serveOnLoopback(httplib::Server& server, std::thread& thread) {
    const int port = server.bind_to_any_port("127.0.0.1");
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread = std::thread([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    while (!server.is_running() && !*ended)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return port;
}

}  // namespace test
