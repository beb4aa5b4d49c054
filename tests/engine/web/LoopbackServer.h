#pragma once

#include <httplib.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace engine::test {

// A cpp-httplib server on 127.0.0.1 and a free port, serving from its own thread.
class LoopbackServer {
public:
    LoopbackServer();
    // Serves HTTPS with the given certificate and key (ownership stays with the caller).
    LoopbackServer(X509* certificate, EVP_PKEY* key);
    ~LoopbackServer();

    httplib::Server& routes() { return *server_; }
    // Starts serving; routes are added before.
    void start();
    int port() const { return port_; }
    std::string url(const std::string& path) const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::string scheme_;
    int port_ = 0;
    std::atomic<bool> loopEnded_{false};
    std::thread thread_;
};

}  // namespace engine::test
