#include "core/util/FileDownloadHandler.h"

#include <unistd.h>

#include <atomic>

#include "engine/web/WebRequest.h"

namespace city {
namespace fs = std::filesystem;
namespace {

fs::path temporaryBeside(const fs::path& file) {
    static std::atomic<unsigned> counter{0};
    return file.parent_path() / ("." + file.filename().string() + ".part-" +
                                 std::to_string(::getpid()) + "-" + std::to_string(counter++));
}

}  // namespace

FileDownloadHandler::FileDownloadHandler(fs::path file)
    : file_(std::move(file)), temp_(temporaryBeside(file_)) {}

FileDownloadHandler::~FileDownloadHandler() {
    // A request dropped before it ended leaves nothing behind either.
    if (!committed_) dropTemporary();
}

bool FileDownloadHandler::open() {
    if (out_.is_open()) return true;
    if (!error_.empty()) return false;
    std::error_code ignored;
    for (fs::path folder = temp_.parent_path();
         !folder.empty() && !fs::exists(folder, ignored) && folder != folder.parent_path();
         folder = folder.parent_path()) {
        madeFolders_.push_back(folder);
    }
    fs::create_directories(temp_.parent_path(), ignored);
    out_.open(temp_, std::ios::binary | std::ios::trunc);
    if (!out_) error_ = "cannot write " + temp_.string();
    return error_.empty();
}

void FileDownloadHandler::receive(std::span<const uint8_t> bytes) {
    if (!open()) return;
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    written_ += bytes.size();
    if (!out_) error_ = "cannot write " + temp_.string();
}

std::string FileDownloadHandler::checkAnswer(const engine::WebRequest& request) const {
    const long code = request.responseCode();
    if (code == 204 || code == 205) return request.url() + " answered without content";
    if (code == 206) return request.url() + " answered with part of the file only";
    // A body without a length that ends early on a clean close cannot be told
    // from a whole one; stalls end in the time limits, and the rename rule
    // keeps such a transfer off the destination whenever it fails.
    const auto length = request.announcedLength();
    if (length && *length != written_) {
        return std::to_string(written_) + " of " + std::to_string(*length) +
               " bytes arrived from " + request.url();
    }
    return {};
}

std::string FileDownloadHandler::finish(const engine::WebRequest& request) {
    std::string error = checkAnswer(request);
    if (error.empty()) open();  // an empty body still makes an (empty) file
    if (out_.is_open()) out_.close();
    if (error.empty() && out_.fail() && error_.empty()) error_ = "cannot write " + temp_.string();
    if (error.empty()) error = error_;
    std::error_code renamed;
    if (error.empty()) fs::rename(temp_, file_, renamed);
    if (renamed) error = "cannot replace " + file_.string() + ": " + renamed.message();
    if (!error.empty()) {
        dropTemporary();
        return error;
    }
    committed_ = true;
    madeFolders_.clear();
    return {};
}

void FileDownloadHandler::abandon() {
    if (!committed_) dropTemporary();
}

void FileDownloadHandler::dropTemporary() {
    if (out_.is_open()) out_.close();
    std::error_code ignored;
    fs::remove(temp_, ignored);
    // Only folders this download made, and only while they are empty.
    for (const fs::path& folder : madeFolders_)
        fs::remove(folder, ignored);
    madeFolders_.clear();
}

}  // namespace city
