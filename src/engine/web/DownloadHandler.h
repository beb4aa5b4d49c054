#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace engine {

class WebRequest;

// Receives the body of a web request on the main thread. Bytes arrive once per
// frame while the transfer runs; finish() runs once after a transfer that
// ended with a 2xx status and is where handlers decode what they collected;
// abandon() runs instead when the request failed.
class DownloadHandler {
public:
    virtual ~DownloadHandler() = default;

    // Called when the request is sent. A handler that can answer without a
    // transfer (a cached bundle) returns true; the request then completes on the
    // next frame without contacting the server.
    virtual bool answerWithoutTransfer() { return false; }

    // The length a 2xx answer announced, before its first byte; never more
    // than the request's body cap (a larger one fails the request).
    virtual void expectLength(std::uint64_t length) {}

    // Bytes received since the previous frame.
    virtual void receive(std::span<const uint8_t> bytes) = 0;

    // Runs after a transfer that ended with a 2xx status (or was answered
    // without one). Returns an error text when the body cannot be used.
    virtual std::string finish(const WebRequest& request) = 0;

    // Runs once when the request failed (also after finish() refused the
    // body); what was received is not a result.
    virtual void abandon() {}

    bool done() const { return done_; }

private:
    friend class WebRequest;
    bool done_ = false;
};

}  // namespace engine
