/*
 * Carries one web request on a libcurl easy handle and gathers its answer for another thread to
 * collect. The constructor puts the request's settings on the handle; during the transfer libcurl
 * calls onHeader, onBody and onProgress, which fill pending_ under mutex_, and take() moves that
 * out. When too much body piles up the transfer pauses, and it continues once take() has emptied
 * the buffer and resumeIfTaken() has run. A refusal for size is kept in limitError_, so
 * markFinished() can report it instead of libcurl's own text.
 */
#include "engine/web/Transfer.h"

#include "engine/web/WebSettings.h"

#include <fmt/format.h>

#include <stdexcept>

namespace engine {
namespace {

constexpr long kMaxRedirects = 10;
constexpr long kReceiveBufferBytes = 256 * 1024;
constexpr const char* kAbortedText = "Request aborted";

// Turns the bare "\r\n" that closes a header block into an empty line, which is what headerLine()
// looks for.
std::string_view trimLineEnd(std::string_view line) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.remove_suffix(1);
    return line;
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// "HTTP/1.1 206 Partial Content" -> 206; 0 when the line is not a status line.
long parseStatus(std::string_view line) {
    if (!line.starts_with("HTTP/")) return 0;
    auto space = line.find(' ');
    if (space == std::string_view::npos) return 0;
    long code = 0;
    // Stops at the first character that is not a digit, so a status line without a reason phrase
    // parses as well.
    for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        code = code * 10 + (line[i] - '0');
    return code;
}

// A status whose body is the answer, not a step towards it.
bool isFinalStatus(long status) {
    // 206 and 404 are final; 100 and 302 are not, because another answer may follow them.
    return status >= 200 && (status < 300 || status > 399);
}

}  // namespace

Transfer::Transfer(const WebRequest& request)
    : easy_(curl_easy_init()),
      limits_(request.limits()),
      kindName_(WebSettings::nameOf(request.kind())),
      isHead_(request.method() == WebMethod::Head) {
    if (!easy_) throw std::runtime_error("cannot create a web transfer");
    configure(request);
}

Transfer::~Transfer() {
    // The easy handle goes first, since it still refers to the form and the header list until it
    // is cleaned up.
    curl_easy_cleanup(easy_);
    curl_mime_free(mime_);
    curl_slist_free_all(headerList_);
}

void Transfer::configure(const WebRequest& request) {
    curl_easy_setopt(easy_, CURLOPT_URL, request.url().c_str());
    // The handle keeps this pointer, here and as the callback data below, so the object must stay
    // at one address for as long as the handle lives.
    curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
    // Keeps libcurl from using signals for time-outs, which do not mix with several threads.
    curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
    // Fewer, larger hand-overs to the main thread for big bodies.
    curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
    curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &Transfer::onBody);
    curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &Transfer::onHeader);
    curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
    // Progress calls are off by default in libcurl; without them onProgress would not run and an
    // abort request would go unnoticed.
    curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &Transfer::onProgress);
    curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
    // Local files are fetched like pictures from the web; a server's redirect
    // must never lead to one.
    curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!request.caFile().empty())
        curl_easy_setopt(easy_, CURLOPT_CAINFO, request.caFile().c_str());
    curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits_.connect.count()));
    // The two low-speed options work as a pair: the transfer ends when it stays below this many
    // bytes per second for the whole window set next.
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(limits_.lowSpeedBytes));
    curl_easy_setopt(easy_, CURLOPT_LOW_SPEED_TIME,
                     static_cast<long>(limits_.lowSpeedWindow.count()));
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(limits_.overall.count()));
    setMethod(request);
    setHeaders(request);
}

void Transfer::setMethod(const WebRequest& request) {
    switch (request.method()) {
        case WebMethod::Get:
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
            break;
        case WebMethod::Head:
            curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
            break;
        case WebMethod::Post:
            if (request.form()) {
                setForm(*request.form());
            } else {
                // A POST without a body is sent with an empty one.
                const std::string body = request.body().value_or(std::string());
                // The size has to be set before COPYPOSTFIELDS, which uses it to know how much to
                // copy; otherwise the body would end at its first zero byte. The copying option is
                // needed because body is a local string.
                curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(body.size()));
                curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, body.data());
            }
            break;
    }
}

void Transfer::setHeaders(const WebRequest& request) {
    for (const auto& [name, value] : request.requestHeaders()) {
        // "Name;" is how libcurl sends a header with an empty value.
        std::string line = value.empty() ? name + ";" : name + ": " + value;
        headerList_ = curl_slist_append(headerList_, line.c_str());
    }
    // No "Expect: 100-continue" round trip before a body.
    headerList_ = curl_slist_append(headerList_, "Expect:");
    curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headerList_);
}

void Transfer::setForm(const WebForm& form) {
    mime_ = curl_mime_init(easy_);
    for (const auto& part : form.parts()) {
        curl_mimepart* mimePart = curl_mime_addpart(mime_);
        curl_mime_name(mimePart, part.name.c_str());
        curl_mime_data(mimePart, reinterpret_cast<const char*>(part.bytes.data()),
                       part.bytes.size());
        // A plain field gets no file name, as that is what marks a part as an uploaded file.
        if (!part.isFile) continue;
        curl_mime_filename(mimePart, part.fileName.c_str());
        curl_mime_type(mimePart, part.contentType.c_str());
    }
    curl_easy_setopt(easy_, CURLOPT_MIMEPOST, mime_);
}

Transfer::Update Transfer::take() {
    std::lock_guard lock(mutex_);
    // Only the first take() after a pause asks for a resume; later ones find resumeTaken_ still
    // set until resumeIfTaken() clears it.
    if (paused_ && !resumeTaken_) {
        resumeTaken_ = true;
        resumeRequested_ = true;
    }
    Update update = std::move(pending_);
    pending_ = Update{};
    // The next pieces go into a buffer given back through recycle(), which saves growing a new one
    // each time.
    pending_.body = std::move(spareBody_);
    spareBody_.clear();
    // Totals are levels, not increments: keep them for the next frame.
    pending_.downloadTotal = update.downloadTotal;
    pending_.uploadTotal = update.uploadTotal;
    pending_.uploadNow = update.uploadNow;
    return update;
}

void Transfer::recycle(std::vector<uint8_t> body) {
    body.clear();
    std::lock_guard lock(mutex_);
    // Of the two buffers the one with more room is kept.
    if (body.capacity() > spareBody_.capacity()) spareBody_ = std::move(body);
}

void Transfer::resumeIfTaken() {
    if (!resumeTaken_.exchange(false)) return;
    {
        std::lock_guard lock(mutex_);
        // Cleared before the resume and with the lock released again, because onBody may run
        // inside curl_easy_pause, lock mutex_ itself and set paused_ once more. Clearing it
        // afterwards would lose that second pause.
        paused_ = false;
    }
    // May deliver the held-back bytes (and pause again) before returning.
    curl_easy_pause(easy_, CURLPAUSE_CONT);
}

std::string Transfer::timeoutText(const char* curlText) const {
    // Stays zero when no connection was made. With a connect limit of 10000 ms and an overall
    // limit of 5000 ms, the overall one has then run out first and is the one named.
    curl_off_t connected = 0;
    curl_easy_getinfo(easy_, CURLINFO_CONNECT_TIME_T, &connected);
    // Before the connection stands, the smaller of the two time limits applies.
    const bool overallFirst = limits_.overall.count() > 0 && limits_.overall <= limits_.connect;
    if (connected == 0 && !overallFirst) {
        return fmt::format("{} request stopped by the connect time-out ({} ms): {}", kindName_,
                           limits_.connect.count(), curlText);
    }
    if (std::string_view(curlText).starts_with("Operation too slow")) {
        return fmt::format("{} request stopped by the low-speed limit ({} bytes/s over {} s): {}",
                           kindName_, limits_.lowSpeedBytes, limits_.lowSpeedWindow.count(),
                           curlText);
    }
    return fmt::format("{} request stopped by the overall time limit ({} ms): {}", kindName_,
                       limits_.overall.count(), curlText);
}

void Transfer::markFinished(CURLcode code) {
    std::lock_guard lock(mutex_);
    pending_.finished = true;
    if (code == CURLE_OK) return;
    const char* curlText = errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code);
    // The order decides which cause is reported: a requested abort, then a size refusal, which
    // libcurl itself sees only as a failed callback, then a time-out.
    if (code == CURLE_ABORTED_BY_CALLBACK && abortRequested_) {
        pending_.transportError = kAbortedText;
    } else if (!limitError_.empty()) {
        pending_.transportError = limitError_;
    } else if (code == CURLE_OPERATION_TIMEDOUT) {
        pending_.transportError = timeoutText(curlText);
    } else {
        pending_.transportError = curlText;
    }
}

void Transfer::markAborted() {
    std::lock_guard lock(mutex_);
    pending_.finished = true;
    pending_.transportError = kAbortedText;
}

size_t Transfer::onBody(char* data, size_t size, size_t count, void* self) {
    auto& transfer = *static_cast<Transfer*>(self);
    const size_t length = size * count;
    const auto* begin = reinterpret_cast<const uint8_t*>(data);
    std::lock_guard lock(transfer.mutex_);
    // An empty buffer takes a piece of any length, so a piece larger than kMaxPendingBytes cannot
    // keep the transfer paused forever.
    auto& body = transfer.pending_.body;
    // libcurl keeps a refused piece and offers it again once resumed.
    if (!body.empty() && body.size() + length > kMaxPendingBytes) {
        transfer.paused_ = true;
        return CURL_WRITEFUNC_PAUSE;
    }
    // Counted only after the pause check, so a piece that is held back and offered again is not
    // added twice. Returning 0 makes libcurl end the transfer.
    if (!transfer.acceptBody(length)) return 0;
    body.insert(body.end(), begin, begin + length);
    return length;
}

bool Transfer::acceptBody(size_t length) {
    // Compares with the room left, which avoids overflow in a sum. With a cap of 100 and 90 bytes
    // received, a piece of 20 exceeds the remaining 10 and is refused; the min keeps the
    // subtraction from going below zero.
    if (limits_.maxBodyBytes - std::min(limits_.maxBodyBytes, bodyBytes_) < length) {
        limitError_ =
            fmt::format("{} request stopped by the size cap ({} bytes): the body is longer",
                        kindName_, limits_.maxBodyBytes);
        return false;
    }
    bodyBytes_ += length;
    return true;
}

size_t Transfer::onHeader(char* data, size_t size, size_t count, void* self) {
    const size_t length = size * count;
    // Any result other than the full length makes libcurl fail the transfer.
    return static_cast<Transfer*>(self)->headerLine(trimLineEnd({data, length})) ? length : 0;
}

bool Transfer::headerLine(std::string_view line) {
    if (long status = parseStatus(line)) {
        // A new status line starts a new answer, for instance after a redirect, so the headers of
        // the one before are dropped.
        readingStatus_ = status;
        readingStatusLine_ = std::string(line);
        readingHeaders_.clear();
        return true;
    }
    if (line.empty()) {
        if (readingStatus_ == 0) return true;
        const auto announced = WebRequest::contentLengthOf(readingHeaders_);
        {
            // Status, status line and headers are published under one lock, so take() cannot pair
            // the status of one answer with the headers of another.
            std::lock_guard lock(mutex_);
            pending_.status = readingStatus_;
            pending_.statusLine = readingStatusLine_;
            pending_.headers = readingHeaders_;
        }
        // A HEAD answer announces a length it never sends.
        if (!isHead_ && isFinalStatus(readingStatus_) && announced &&
            *announced > limits_.maxBodyBytes) {
            limitError_ = fmt::format(
                "{} request stopped by the size cap ({} bytes): the server announced {} bytes",
                kindName_, limits_.maxBodyBytes, *announced);
            return false;
        }
        return true;
    }
    // Splits at the first colon only, so a value such as "a:80" stays whole.
    auto colon = line.find(':');
    if (colon == std::string_view::npos) return true;
    readingHeaders_.emplace_back(std::string(trimSpaces(line.substr(0, colon))),
                                 std::string(trimSpaces(line.substr(colon + 1))));
    return true;
}

int Transfer::onProgress(void* self, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t ulTotal,
                         curl_off_t ulNow) {
    auto& transfer = *static_cast<Transfer*>(self);
    std::lock_guard lock(transfer.mutex_);
    transfer.pending_.downloadTotal = dlTotal;
    transfer.pending_.uploadTotal = ulTotal;
    transfer.pending_.uploadNow = ulNow;
    // A non-zero result makes libcurl stop with CURLE_ABORTED_BY_CALLBACK, which markFinished()
    // turns into the abort text.
    return transfer.abortRequested_ ? 1 : 0;
}

}  // namespace engine
