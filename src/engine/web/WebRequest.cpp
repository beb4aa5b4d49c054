/*
 * Holds one request's settings until it is sent, then turns what the client delivers into its
 * response, progress and result. The setters go through requireUnsent(), and markSent() closes
 * that phase. After it, receiveStatus(), receiveBody() and receiveProgress() store what arrived
 * and feed the download handler, until finish() settles the outcome. It judges in a fixed order:
 * transport error, then status, then the handler's own verdict. Success and failure both set
 * result_ before complete(), so completion callbacks see the final state.
 */
#include "engine/web/WebRequest.h"

#include "engine/web/Transfer.h"
#include "engine/web/WebSettings.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace engine {
namespace {

bool isSuccessStatus(long code) {
    return code >= 200 && code <= 299;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    // The length check comes first because std::equal would otherwise read past the end of a
    // shorter text.
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char x, char y) {
               // A char holding a non-ASCII byte may be negative, which std::tolower does not
               // accept in general, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool hasLineBreak(std::string_view text) {
    return text.find_first_of("\r\n") != std::string_view::npos;
}

float ratio(std::int64_t now, std::int64_t total) {
    // Without a known total the ratio is 0; 50 of 200 bytes gives 0.25, and more than the total is
    // capped at 1.
    if (total <= 0) return 0.0f;
    return std::min(1.0f, static_cast<float>(now) / static_cast<float>(total));
}

}  // namespace

std::shared_ptr<WebRequest> WebRequest::get(std::string url) {
    return std::make_shared<WebRequest>(WebMethod::Get, std::move(url));
}

std::shared_ptr<WebRequest> WebRequest::head(std::string url) {
    return std::make_shared<WebRequest>(WebMethod::Head, std::move(url));
}

std::shared_ptr<WebRequest> WebRequest::post(std::string url, WebForm form) {
    auto request = std::make_shared<WebRequest>(WebMethod::Post, std::move(url));
    request->form_ = std::move(form);
    return request;
}

std::shared_ptr<WebRequest> WebRequest::post(std::string url, std::string body,
                                             std::string contentType) {
    auto request = std::make_shared<WebRequest>(WebMethod::Post, std::move(url));
    request->body_ = std::move(body);
    request->setRequestHeader("Content-Type", std::move(contentType));
    return request;
}

WebRequest::WebRequest(WebMethod method, std::string url) : method_(method), url_(std::move(url)) {}

// Out of line so Transfer is complete where the shared_ptr is destroyed.
WebRequest::~WebRequest() = default;

void WebRequest::requireUnsent(const char* setting) const {
    if (sent_) throw std::logic_error(std::string(setting) + " set after sending: " + url_);
}

void WebRequest::setKind(WebKind kind) {
    requireUnsent("kind");
    kind_ = kind;
}

void WebRequest::setLimits(const WebLimits& limits) {
    requireUnsent("limits");
    limits_ = limits;
}

WebLimits WebRequest::limits() const {
    // The request's own limits win over those of its kind, and a time-out replaces only the
    // overall part: 5000 ms on the default limits leaves connect at 15000 ms.
    WebLimits limits = limits_ ? *limits_ : WebSettings::instance().limits(kind_);
    if (timeout_.count() > 0) limits.overall = timeout_;
    return limits;
}

void WebRequest::setTimeout(std::chrono::milliseconds timeout) {
    requireUnsent("time-out");
    timeout_ = timeout;
}

void WebRequest::setCaFile(std::string path) {
    requireUnsent("CA file");
    caFile_ = std::move(path);
}

void WebRequest::setRequestHeader(std::string name, std::string value) {
    requireUnsent("request header");
    // A colon in the name would move the boundary between name and value.
    if (name.empty() || hasLineBreak(name) || hasLineBreak(value) ||
        name.find(':') != std::string::npos) {
        throw std::invalid_argument("invalid request header: " + name);
    }
    auto it = std::find_if(requestHeaders_.begin(), requestHeaders_.end(), [&](const auto& header) {
        return equalsIgnoreCase(header.first, name);
    });
    if (it != requestHeaders_.end()) {
        // Only the value changes, so the first spelling of the name and its position stay.
        it->second = std::move(value);
    } else {
        requestHeaders_.emplace_back(std::move(name), std::move(value));
    }
}

void WebRequest::setDownloadHandler(std::unique_ptr<DownloadHandler> handler) {
    requireUnsent("download handler");
    handler_ = std::move(handler);
}

void WebRequest::abort() {
    if (done()) return;
    if (transfer_) {
        // Only raises a flag: the worker ends the transfer, and the request completes in a later
        // pump(). Without a transfer there is nothing to wait for, so it fails at once.
        transfer_->requestAbort();
    } else {
        fail(WebResult::ConnectionError, "Request aborted");
    }
}

std::string WebRequest::responseHeader(std::string_view name) const {
    for (const auto& [key, value] : responseHeaders_) {
        if (equalsIgnoreCase(key, name)) return value;
    }
    return {};
}

std::optional<std::uint64_t> WebRequest::contentLengthOf(const WebHeaders& headers) {
    // The first Content-Length decides, even when it is malformed; a sign or a space gives none.
    // For "120" the length grows 1, 12, 120.
    for (const auto& [name, value] : headers) {
        if (!equalsIgnoreCase(name, "Content-Length")) continue;
        // At most 19 digits, so the value never overflows.
        if (value.empty() || value.size() > 19) return std::nullopt;
        std::uint64_t length = 0;
        for (char c : value) {
            if (c < '0' || c > '9') return std::nullopt;
            length = length * 10 + static_cast<std::uint64_t>(c - '0');
        }
        return length;
    }
    return std::nullopt;
}

float WebRequest::downloadProgress() const {
    // Done counts as 1 even after a failure or with no known total.
    if (done()) return 1.0f;
    return ratio(static_cast<std::int64_t>(downloadedBytes_), downloadTotal_);
}

float WebRequest::uploadProgress() const {
    if (done()) return 1.0f;
    return ratio(uploadNow_, uploadTotal_);
}

void WebRequest::markSent(std::shared_ptr<Transfer> transfer) {
    sent_ = true;
    // A null transfer means the handler answered by itself; finish() then skips the status check,
    // since no status arrives.
    answeredWithoutTransfer_ = !transfer;
    transfer_ = std::move(transfer);
}

void WebRequest::receiveStatus(long code, std::string statusLine, WebHeaders headers) {
    responseCode_ = code;
    statusLine_ = std::move(statusLine);
    responseHeaders_ = std::move(headers);
    // Only a 2xx answer announces its length to the handler; that of an error page is not passed
    // on.
    if (!handler_ || !isSuccessStatus(code)) return;
    // The transfer refuses a length above the cap, so this never reserves more.
    const auto length = announcedLength();
    if (length && *length <= limits().maxBodyBytes) handler_->expectLength(*length);
}

void WebRequest::receiveBody(std::span<const uint8_t> bytes) {
    downloadedBytes_ += bytes.size();
    if (handler_) handler_->receive(bytes);
}

void WebRequest::receiveProgress(std::int64_t downloadTotal, std::int64_t uploadTotal,
                                 std::int64_t uploadNow) {
    downloadTotal_ = downloadTotal;
    uploadTotal_ = uploadTotal;
    uploadNow_ = uploadNow;
    // Never report 1 before the request is done.
    setProgress(std::min(downloadProgress(), 0.999f));
}

void WebRequest::finish(std::optional<std::string> transportError) {
    if (done()) return;
    transfer_.reset();
    // A transfer that broke off fails here even if a 2xx status had arrived.
    if (transportError) return fail(WebResult::ConnectionError, std::move(*transportError));
    // Local files have no status; every web answer but a 2xx one is a failure,
    // a redirect that was not followed (no Location, too many hops) included.
    const bool local = responseCode_ == 0 && startsWithNoCase(url_, "file:");
    if (!answeredWithoutTransfer_ && !local && !isSuccessStatus(responseCode_)) {
        // A 404 without a status line becomes "HTTP 404"; a 302 gets " (not followed)" appended.
        std::string text =
            statusLine_.empty() ? "HTTP " + std::to_string(responseCode_) : statusLine_;
        if (responseCode_ >= 300 && responseCode_ <= 399) text += " (not followed)";
        return fail(WebResult::ProtocolError, std::move(text));
    }
    // The body is complete only now; a non-empty text from the handler turns the answer into a
    // failure.
    std::string handlerError = handler_ ? handler_->finish(*this) : std::string();
    if (handler_) handler_->done_ = true;
    if (!handlerError.empty()) return fail(WebResult::DataProcessingError, std::move(handlerError));
    result_ = WebResult::Success;
    complete();
}

void WebRequest::fail(WebResult result, std::string error) {
    result_ = result;
    error_ = std::move(error);
    if (handler_) {
        // After a handler error this runs too, so abandon() can follow finish() on the same
        // handler.
        handler_->abandon();
        handler_->done_ = true;
    }
    complete();
}

}  // namespace engine
