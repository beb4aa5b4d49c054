#pragma once

#include "engine/web/WebRequest.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class Transfer;

// Runs web requests on libcurl's multi interface in a worker thread. What the
// transfers produce is handed over to the main thread by pump(), once per frame:
// body bytes, headers and progress reach their requests, finished requests
// complete. Requests still running when the client is destroyed are dropped
// without completing.
class WebClient {
public:
    WebClient();
    ~WebClient();
    WebClient(const WebClient&) = delete;
    WebClient& operator=(const WebClient&) = delete;

    // Starts the request (main thread). A request is sent once; sending it again
    // throws std::logic_error.
    WebRequestPtr send(WebRequestPtr request);

    // Main thread, once per frame.
    void pump();

    // Requests sent and not yet completed.
    size_t activeCount() const { return active_.size() + answered_.size(); }

private:
    struct Active {
        WebRequestPtr request;
        std::shared_ptr<Transfer> transfer;
    };

    void run();
    void addQueued();
    void removeAborted();
    void collectFinished();
    // Returns true when the request has ended.
    bool deliver(Active& active);

    CURLM* multi_ = nullptr;
    std::thread worker_;

    // Main thread only.
    std::vector<Active> active_;
    std::vector<WebRequestPtr> answered_;

    // Shared with the worker.
    std::mutex mutex_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<Transfer>> queued_;

    // Worker only.
    std::vector<std::shared_ptr<Transfer>> running_;
};

}  // namespace engine
