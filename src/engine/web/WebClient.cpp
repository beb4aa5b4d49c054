/*
 * Carries requests between the main thread, which sends and pumps, and one worker thread that
 * drives their transfers on a shared multi handle. send() queues a Transfer under the mutex and
 * wakes the worker, whose loop adds, performs and ends it. pump() then takes what each transfer
 * has staged and passes it to its request. Both active_ and running_ hold a reference, so the last
 * update can still be taken after the worker has let go of the transfer.
 */
#include "engine/web/WebClient.h"

#include "engine/web/Transfer.h"

#include <algorithm>
#include <stdexcept>

namespace engine {
namespace {

// Bounds how late the worker notices an abort it was not woken for.
constexpr int kPollMilliseconds = 20;

// If curl_global_init fails, the exception leaves the flag unset, so the next client tries again.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
            throw std::runtime_error("cannot initialise libcurl");
    });
}

}  // namespace

WebClient::WebClient() {
    initCurlOnce();
    multi_ = curl_multi_init();
    if (!multi_) throw std::runtime_error("cannot create the web client");
    worker_ = std::thread([this] { run(); });
}

WebClient::~WebClient() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    // Cuts the worker's poll short; the join must come before the cleanup because run() detaches
    // its handles from multi_ on the way out.
    curl_multi_wakeup(multi_);
    worker_.join();
    curl_multi_cleanup(multi_);
}

WebRequestPtr WebClient::send(WebRequestPtr request) {
    if (request->isSent()) throw std::logic_error("web request sent twice: " + request->url());
    auto* handler = request->downloadHandler();
    if (handler && handler->answerWithoutTransfer()) {
        request->markSent(nullptr);
        // Finished by the next pump() rather than here, so send() itself never completes a
        // request.
        answered_.push_back(request);
        return request;
    }
    // Built before markSent(), so a throwing constructor leaves the request unsent.
    auto transfer = std::make_shared<Transfer>(*request);
    request->markSent(transfer);
    active_.push_back({request, transfer});
    {
        std::lock_guard lock(mutex_);
        queued_.push_back(std::move(transfer));
    }
    curl_multi_wakeup(multi_);
    return request;
}

void WebClient::pump() {
    // Completion callbacks may send new requests, so work on what is there now.
    auto answered = std::move(answered_);
    answered_.clear();
    auto active = std::move(active_);
    active_.clear();
    for (auto it = active.begin(); it != active.end();) {
        if (deliver(*it)) {
            it = active.erase(it);
        } else {
            ++it;
        }
    }
    // Requests sent from callbacks are already in active_; older ones go in front, keeping the
    // sending order.
    active_.insert(active_.begin(), active.begin(), active.end());
    for (auto& request : answered)
        request->finish(std::nullopt);
}

// Status goes first so the handler can learn the expected length before the bytes, and finish()
// last so it follows the whole body.
bool WebClient::deliver(Active& active) {
    auto update = active.transfer->take();
    auto& request = *active.request;
    if (update.status) {
        request.receiveStatus(*update.status, std::move(update.statusLine),
                              std::move(update.headers));
    }
    if (!update.body.empty()) request.receiveBody(update.body);
    active.transfer->recycle(std::move(update.body));
    if (active.transfer->takeResumeRequest()) curl_multi_wakeup(multi_);
    request.receiveProgress(update.downloadTotal, update.uploadTotal, update.uploadNow);
    if (!update.finished) return false;
    request.finish(std::move(update.transportError));
    return true;
}

void WebClient::run() {
    while (true) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        addQueued();
        // Runs after addQueued(), so a transfer aborted while still queued is ended before its
        // first perform.
        removeAborted();
        for (auto& transfer : running_)
            transfer->resumeIfTaken();
        int running = 0;
        curl_multi_perform(multi_, &running);
        collectFinished();
        curl_multi_poll(multi_, nullptr, 0, kPollMilliseconds, nullptr);
    }
    for (auto& transfer : running_)
        curl_multi_remove_handle(multi_, transfer->easy());
    running_.clear();
}

void WebClient::addQueued() {
    std::vector<std::shared_ptr<Transfer>> queued;
    {
        std::lock_guard lock(mutex_);
        queued.swap(queued_);
    }
    for (auto& transfer : queued) {
        curl_multi_add_handle(multi_, transfer->easy());
        running_.push_back(std::move(transfer));
    }
}

void WebClient::removeAborted() {
    std::erase_if(running_, [this](const std::shared_ptr<Transfer>& transfer) {
        if (!transfer->abortRequested()) return false;
        curl_multi_remove_handle(multi_, transfer->easy());
        transfer->markAborted();
        return true;
    });
}

void WebClient::collectFinished() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
        if (message->msg != CURLMSG_DONE) continue;
        // Copied out first: removing the handle invalidates the message.
        CURL* easy = message->easy_handle;
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(multi_, easy);
        auto it = std::find_if(running_.begin(), running_.end(),
                               [easy](const auto& transfer) { return transfer->easy() == easy; });
        if (it == running_.end()) continue;
        (*it)->markFinished(code);
        running_.erase(it);
    }
}

}  // namespace engine
