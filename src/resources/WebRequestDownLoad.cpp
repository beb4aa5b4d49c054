/*
 * Downloads a file to disk and resumes from the bytes already there. DownLoad starts the
 * DownloadFile routine, which asks for the total length with a HEAD request, opens the local file
 * and compares the sizes, then fetches the rest with a ranged GET. A RangeAppendHandler writes the
 * data to the shared descriptor while the routine wakes once a frame to update fileLength and
 * progress and to look at isStop. The routine's end picks its last callback code from progress
 * alone, so progress must reach 1 only for a complete file.
 */
#include "resources/WebRequestDownLoad.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/scene/Log.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebSystem.h"
#include "resources/RangeAppendHandler.h"

namespace city {
namespace fs = std::filesystem;
namespace {

// The request runs on in the web client after the routine lets go of it: it
// must neither write to the closed file nor keep transferring.
struct StopWriting {
    engine::WebRequestPtr request;
    RangeAppendHandler& writer;
    // Also runs when the routine's frame is destroyed while suspended. Detaching comes first so
    // that nothing is written during the abort.
    ~StopWriting() {
        writer.detach();
        request->abort();
    }
};

// A float cannot hold values very close to 1: 999999999 of 1000000000 would round to 1.0 and pass
// for finished, so it is capped at the next float below. The first test also keeps a total of zero
// out of the division.
float fractionOf(std::uint64_t length, std::uint64_t total) {
    if (length >= total) return 1.0f;
    // Never 1 before the last byte, however large the file.
    const float fraction =
        static_cast<float>(static_cast<double>(length) / static_cast<double>(total));
    return std::min(fraction, std::nextafter(1.0f, 0.0f));
}

}  // namespace

WebRequestDownLoad::~WebRequestDownLoad() {
    closeFile();
}

void WebRequestDownLoad::onDestroy() {
    closeFile();
}

// May be called repeatedly: -1 marks no open file, and resetting it prevents a second close from
// hitting a descriptor number reused elsewhere.
void WebRequestDownLoad::closeFile() {
    if (fileStream < 0) return;
    ::fdatasync(fileStream);
    ::close(fileStream);
    fileStream = -1;
}

void WebRequestDownLoad::DownLoad(const std::string& url, const std::string& filePath,
                                  Callback callBack) {
    closeFile();
    startRoutine(DownloadFile(url, filePath, std::move(callBack)));
}

// Opens without truncating, so earlier bytes survive; the seek to the end yields their count and
// leaves the write position behind them. A failure to create the folder is not reported here but
// shows up as the failed open.
bool WebRequestDownLoad::openFile(const std::string& filePath, std::string& error) {
    std::error_code made;
    const fs::path folder = fs::path(filePath).parent_path();
    if (!folder.empty()) fs::create_directories(folder, made);
    fileStream = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fileStream < 0) {
        error = "cannot open " + filePath + ": " + std::strerror(errno);
        return false;
    }
    const off_t end = ::lseek(fileStream, 0, SEEK_END);
    fileLength = end < 0 ? 0 : end;
    return true;
}

// Takes its arguments by value because they must outlive the caller's strings across each
// co_await.
engine::Routine WebRequestDownLoad::DownloadFile(std::string url, std::string filePath,
                                                 Callback callBack) {
    const auto report = [&callBack](int code) {
        if (callBack) callBack(code);
    };
    auto head = engine::WebRequest::head(url);
    head->setKind(engine::WebKind::Download);
    engine::WebSystem::send(head);
    co_await head;
    const auto total = head->announcedLength();
    std::string error;
    // Without a total there is nothing to compare the local file with, so a missing length counts
    // as an error.
    if (head->result() != engine::WebResult::Success || !total) {
        error = head->result() == engine::WebResult::Success ? url + " announced no length"
                                                             : head->error();
    } else {
        openFile(filePath, error);
    }
    if (error.empty() && static_cast<std::uint64_t>(fileLength) > *total) {
        // Longer than the file on the server: not a part of it.
        engine::log::warning("{} holds {} bytes, more than the {} of {}; downloading it again",
                             filePath, fileLength, *total, url);
        // ftruncate does not move the file offset; without the seek, new data would land at the
        // old end, behind a gap of zeros.
        if (::ftruncate(fileStream, 0) != 0 || ::lseek(fileStream, 0, SEEK_SET) != 0)
            error = std::strerror(errno);
        fileLength = 0;
    }
    if (!error.empty()) {
        engine::log::error("DownLoad {}: {}", url, error);
        report(0);
        isDone = true;
    } else if (static_cast<std::uint64_t>(fileLength) == *total) {
        // The file is already complete, so no GET is sent, and the end of the routine reports 1.
        progress = 1.0f;
    } else {
        auto get = engine::WebRequest::get(url);
        get->setKind(engine::WebKind::Download);
        // With 400 bytes on disk, offsets 0 to 399 are present and the range starts at 400.
        get->setRequestHeader("Range",
                              "bytes=" + std::to_string(fileLength) + "-" + std::to_string(*total));
        auto handler = std::make_unique<RangeAppendHandler>(
            fileStream, static_cast<std::uint64_t>(fileLength), *total, *get);
        RangeAppendHandler& writer = *handler;
        get->setDownloadHandler(std::move(handler));
        engine::WebSystem::send(get);
        const StopWriting stopWriting{get, writer};
        while (!get->done()) {
            if (isStop) {
                get->abort();
                // This is not the last call: the code after the loop still runs and reports again.
                report(2);
                isDone = true;
                break;
            }
            co_await engine::nextFrame();
            fileLength = static_cast<std::int64_t>(writer.length());
            progress = fractionOf(writer.length(), *total);
            if (!writer.error().empty() && !get->done()) get->abort();
            if (get->done() && get->result() != engine::WebResult::Success) {
                // The writer's error is preferred because it is what caused the abort above.
                engine::log::error("DownLoad {}: {}", url,
                                   writer.error().empty() ? get->error() : writer.error());
                report(0);
                isDone = true;
            }
        }
        if (writer.restarted())
            engine::log::warning("{} ignored the range; {} was downloaded from its start", url,
                                 filePath);
    }
    // The block holding StopWriting has ended by now, so the writer is detached before its
    // descriptor closes.
    closeFile();
    if (progress >= 1.0f) {
        engine::log::warning("isDone");
        report(1);
    } else {
        report(3);
    }
    isDone = true;
}

}  // namespace city
