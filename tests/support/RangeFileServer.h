/*
 * Answers HEAD and GET requests for one in-memory file, with faults and pauses that a test can
 * switch while the server runs. RawHttpServer calls serve on a thread of its own for each
 * connection, and serve reads one request, answers it and returns, which closes the connection.
 * The settings and the HEAD count are atomics and the recorded ranges sit behind a mutex, because
 * the test's thread uses them at the same time.
 */
#pragma once

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "support/RawHttpServer.h"

namespace test {

// Serves one file over loopback HTTP: HEAD with its length, GET with or
// without a byte range. The modes give the wrong answers a real server can
// give; a hold makes it stop after a number of body bytes until released.
class RangeFileServer {
public:
    enum class Mode { Honest, IgnoresRange, WrongRange, Overlong, NoLength };

    explicit RangeFileServer(std::string file) : file_(std::move(file)) {}

    void setMode(Mode mode) { mode_ = mode; }
    // Each answer sends at most `bytes` of its body, then waits for release().
    void holdAfter(size_t bytes) {
        released_ = false;
        holdAfter_ = bytes;
    }
    // Only lifts the wait; the byte count stays set but no longer stops an answer.
    void release() { released_ = true; }
    std::string url(const std::string& path = "/file.bin") const { return server_.url(path); }
    const std::string& file() const { return file_; }
    // The Range header of every GET, "" for none.
    std::vector<std::string> ranges() const {
        std::lock_guard lock(mutex_);
        return ranges_;
    }
    int heads() const { return heads_; }

private:
    // `name` must be in lower case, as it is looked up in a lowered copy. The value is cut from
    // the original request and keeps its case. The 3 skips the line break before the name and the
    // colon after it.
    static std::string headerOf(const std::string& request, const std::string& name) {
        std::string lower = request;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const size_t at = lower.find("\r\n" + name + ":");
        if (at == std::string::npos) return {};
        const size_t begin = request.find_first_not_of(' ', at + name.size() + 3);
        return request.substr(begin, request.find("\r\n", begin) - begin);
    }

    void serve(RawConnection& connection) {
        const std::string request = connection.readRequest();
        if (request.empty()) return;
        const size_t total = file_.size();
        if (request.rfind("HEAD ", 0) == 0) {
            ++heads_;
            connection.send("HTTP/1.1 200 OK\r\n" +
                            (mode_ == Mode::NoLength
                                 ? std::string()
                                 : "Content-Length: " + std::to_string(total) + "\r\n") +
                            "Connection: close\r\n\r\n");
            return;
        }
        const std::string range = headerOf(request, "range");
        {
            std::lock_guard lock(mutex_);
            ranges_.push_back(range);
        }
        size_t first = 0;
        // stoul stops at the dash, so "bytes=100-199" gives 100; the end is not used and the body
        // runs to the end of the file.
        if (range.rfind("bytes=", 0) == 0) first = std::stoul(range.substr(6));
        // substr throws when it starts beyond the end, while a start equal to `total` gives an
        // empty body.
        first = std::min(first, total);
        std::string status = "206 Partial Content";
        std::string body = file_.substr(first);
        std::string extra = "Content-Range: bytes " + std::to_string(first) + "-" +
                            std::to_string(total - 1) + "/" + std::to_string(total) + "\r\n";
        if (mode_ == Mode::IgnoresRange || range.empty() || mode_ == Mode::Overlong) {
            status = "200 OK";
            body = file_;
            extra.clear();
            // The padding is added before Content-Length is worked out, so a file of 5000 bytes is
            // announced and sent as 6000.
            if (mode_ == Mode::Overlong) body += std::string(1000, 'X');
        } else if (mode_ == Mode::WrongRange) {
            body = file_;
            extra = "Content-Range: bytes 0-" + std::to_string(total - 1) + "/" +
                    std::to_string(total) + "\r\n";
        }
        if (!connection.send("HTTP/1.1 " + status +
                             "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extra +
                             "Connection: close\r\n\r\n"))
            return;
        const size_t hold = std::min<size_t>(holdAfter_, body.size());
        if (!connection.send(std::string_view(body).substr(0, hold))) return;
        // pause returns false once the peer leaves or the server stops, so a held answer cannot
        // block the server's destructor.
        while (!released_ && connection.pause(std::chrono::milliseconds(10))) {
        }
        if (!released_) return;
        connection.send(std::string_view(body).substr(hold));
    }

    std::string file_;
    std::atomic<Mode> mode_{Mode::Honest};
    // The largest size_t, which the minimum in serve turns into the whole body: no hold by
    // default.
    std::atomic<size_t> holdAfter_{static_cast<size_t>(-1)};
    std::atomic<bool> released_{true};
    mutable std::mutex mutex_;
    std::vector<std::string> ranges_;
    std::atomic<int> heads_{0};
    // Must stay the last member: its constructor starts the thread that leads to serve, which
    // needs the fields above, and its destructor joins the threads before those fields are
    // destroyed.
    RawHttpServer server_{[this](RawConnection& c) { serve(c); }};
};

}  // namespace test
