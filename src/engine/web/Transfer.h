#pragma once

#include "engine/web/WebRequest.h"

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// One libcurl easy handle plus what its callbacks stage for the main thread.
// Built on the main thread, run by the client's worker thread; the two meet
// only through take(), the abort flag and the resume flag. Bytes not yet
// taken are bounded: past kMaxPendingBytes the transfer pauses until the main
// thread has taken them.
class Transfer {
public:
    // What arrived since the previous take().
    struct Update {
        std::vector<uint8_t> body;
        // Set when a new status line and its headers arrived.
        std::optional<long> status;
        std::string statusLine;
        WebHeaders headers;
        std::int64_t downloadTotal = 0;
        std::int64_t uploadTotal = 0;
        std::int64_t uploadNow = 0;
        bool finished = false;
        // Set when the transfer failed below HTTP.
        std::optional<std::string> transportError;
    };

    static constexpr std::size_t kMaxPendingBytes = 1 << 20;

    explicit Transfer(const WebRequest& request);
    ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }

    // Main thread.
    Update take();
    // Gives a taken body buffer back so the next frame's bytes reuse its memory.
    void recycle(std::vector<uint8_t> body);
    void requestAbort() { abortRequested_ = true; }
    // True once after take() emptied the buffer of a paused transfer: the
    // worker has to be woken to resume it.
    bool takeResumeRequest() { return resumeRequested_.exchange(false); }

    // Worker thread.
    bool abortRequested() const { return abortRequested_; }
    // Resumes a transfer paused for a full buffer once the main thread took it.
    void resumeIfTaken();
    void markFinished(CURLcode code);
    void markAborted();

private:
    void configure(const WebRequest& request);
    void setMethod(const WebRequest& request);
    void setHeaders(const WebRequest& request);
    void setForm(const WebForm& form);

    static size_t onBody(char* data, size_t size, size_t count, void* self);
    static size_t onHeader(char* data, size_t size, size_t count, void* self);
    static int onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                          curl_off_t ulNow);
    // False when the answer is refused (its announced length is above the cap).
    bool headerLine(std::string_view line);
    bool acceptBody(size_t length);
    std::string timeoutText(const char* curlText) const;

    CURL* easy_ = nullptr;
    curl_slist* headerList_ = nullptr;
    curl_mime* mime_ = nullptr;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
    std::atomic<bool> abortRequested_{false};
    WebLimits limits_;
    const char* kindName_;
    bool isHead_;

    // Worker only: body bytes accepted, and why the transfer was refused.
    std::uint64_t bodyBytes_ = 0;
    std::string limitError_;

    std::mutex mutex_;
    Update pending_;
    std::vector<uint8_t> spareBody_;
    bool paused_ = false;
    std::atomic<bool> resumeRequested_{false};
    std::atomic<bool> resumeTaken_{false};
    // Headers of the response being read; published with the blank line that ends them.
    long readingStatus_ = 0;
    std::string readingStatusLine_;
    WebHeaders readingHeaders_;
};

}  // namespace engine
