#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine {

class WebRequest;

// Receives the body of a web request on the main thread. Bytes arrive once per
// frame while the transfer runs; finish() runs once after a successful transfer
// and is where handlers decode what they collected.
class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;

    // Called when the request is sent. A handler that can answer without a
    // transfer (a cached bundle) returns true; the request then completes on the
    // next frame without contacting the server.
    virtual bool answerWithoutTransfer() { return false; }

    // Bytes received since the previous frame.
    virtual void receive(std::span<const uint8_t> bytes) = 0;

    // Runs after a transfer that ended with a success code (or was answered
    // without one). Returns an error text when the body cannot be used.
    virtual std::string finish(const WebRequest& request) = 0;

    bool done() const { return done_; }

private:
    friend class WebRequest;
    bool done_ = false;
};

}  // namespace engine
