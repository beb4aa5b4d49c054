#pragma once

#include "engine/scene/PendingOperation.h"
#include "engine/web/DownloadHandler.h"
#include "engine/web/WebForm.h"
#include "engine/web/WebLimits.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

class Transfer;
class WebClient;

enum class WebMethod { Get, Head, Post };

enum class WebResult {
    InProgress,
    Success,
    // No usable answer: refused, unresolved, a time or size limit reached, TLS
    // failure, aborted.
    ConnectionError,
    // The server answered with a status other than 2xx (a redirect that was
    // not followed included).
    ProtocolError,
    // The transfer worked but the download handler could not use the body.
    DataProcessingError,
};

using WebHeaders = std::vector<std::pair<std::string, std::string>>;

// One HTTP request. Configure it, hand it to a WebClient, then read its state on
// the main thread frame by frame; it completes (PendingOperation) when the transfer
// has ended and the download handler has finished.
class WebRequest : public PendingOperation {
public:
    static std::shared_ptr<WebRequest> get(std::string url);
    static std::shared_ptr<WebRequest> head(std::string url);
    static std::shared_ptr<WebRequest> post(std::string url, WebForm form);
    static std::shared_ptr<WebRequest> post(std::string url, std::string body,
                                            std::string contentType);

    WebRequest(WebMethod method, std::string url);
    ~WebRequest() override;

    // Header names and values must not contain line breaks (they would let a
    // caller smuggle extra headers); such headers are refused with
    // std::invalid_argument. Setting a header again replaces it.
    void setRequestHeader(std::string name, std::string value);
    // The kind picks the request's limits from WebSettings when it is sent
    // (General by default).
    void setKind(WebKind kind);
    // Limits of this request alone, instead of its kind's.
    void setLimits(const WebLimits& limits);
    // Replaces the overall time limit; zero keeps the one of the limits.
    void setTimeout(std::chrono::milliseconds timeout);
    // Trusts this PEM file's CA certificates instead of the default bundle; peers are
    // always verified.
    void setCaFile(std::string path);
    void setDownloadHandler(std::unique_ptr<DownloadHandler> handler);

    // Stops a running transfer; the request completes with a connection error.
    void abort();

    WebMethod method() const { return method_; }
    const std::string& url() const { return url_; }
    const WebHeaders& requestHeaders() const { return requestHeaders_; }
    std::chrono::milliseconds timeout() const { return timeout_; }
    WebKind kind() const { return kind_; }
    // The limits the request is sent with.
    WebLimits limits() const;
    const std::string& caFile() const { return caFile_; }
    const std::optional<WebForm>& form() const { return form_; }
    const std::optional<std::string>& body() const { return body_; }
    DownloadHandler* downloadHandler() const { return handler_.get(); }
    template <class Handler>
    Handler* downloadHandlerAs() const {
        return dynamic_cast<Handler*>(handler_.get());
    }

    bool isSent() const { return sent_; }
    WebResult result() const { return result_; }
    bool isNetworkError() const { return result_ == WebResult::ConnectionError; }
    bool isHttpError() const { return result_ == WebResult::ProtocolError; }
    // Empty unless the request failed.
    const std::string& error() const { return error_; }
    // 0 until a status line has arrived.
    long responseCode() const { return responseCode_; }
    const WebHeaders& responseHeaders() const { return responseHeaders_; }
    // Case-insensitive; empty when the header is missing.
    std::string responseHeader(std::string_view name) const;
    // The "Content-Length" of the answer; none when missing or not a number.
    std::optional<std::uint64_t> announcedLength() const {
        return contentLengthOf(responseHeaders_);
    }
    static std::optional<std::uint64_t> contentLengthOf(const WebHeaders& headers);
    std::uint64_t downloadedBytes() const { return downloadedBytes_; }
    float downloadProgress() const;
    float uploadProgress() const;

private:
    friend class WebClient;

    // Settings are read when the request is sent; later changes would be lost silently.
    void requireUnsent(const char* setting) const;
    void markSent(std::shared_ptr<Transfer> transfer);
    void receiveStatus(long code, std::string statusLine, WebHeaders headers);
    void receiveBody(std::span<const uint8_t> bytes);
    void receiveProgress(std::int64_t downloadTotal, std::int64_t uploadTotal,
                         std::int64_t uploadNow);
    // Ends the request: failure when transportError is set, else by status code.
    void finish(std::optional<std::string> transportError);
    void fail(WebResult result, std::string error);

    WebMethod method_;
    std::string url_;
    WebHeaders requestHeaders_;
    std::chrono::milliseconds timeout_{0};
    WebKind kind_ = WebKind::General;
    std::optional<WebLimits> limits_;
    std::string caFile_;
    std::optional<WebForm> form_;
    std::optional<std::string> body_;
    std::unique_ptr<DownloadHandler> handler_;

    bool sent_ = false;
    bool answeredWithoutTransfer_ = false;
    std::shared_ptr<Transfer> transfer_;
    WebResult result_ = WebResult::InProgress;
    std::string error_;
    long responseCode_ = 0;
    std::string statusLine_;
    WebHeaders responseHeaders_;
    std::uint64_t downloadedBytes_ = 0;
    std::int64_t downloadTotal_ = 0;
    std::int64_t uploadTotal_ = 0;
    std::int64_t uploadNow_ = 0;
};

using WebRequestPtr = std::shared_ptr<WebRequest>;

}  // namespace engine
