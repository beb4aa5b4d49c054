/*
 * Streams a response body into a temporary file and renames it over the destination at the end.
 * Both receive and finish open the temporary on demand. The first failure is kept in error_; from
 * then on nothing more is written, and finish cleans up and returns that message.
 */
#include "core/FileDownloadHandler.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace city {

namespace fs = std::filesystem;

// "a.zip" gets "a.zip.download" in the same folder, because rename cannot cross file systems.
FileDownloadHandler::FileDownloadHandler(fs::path file)
    : file_(std::move(file)), temporary_(fs::path(file_).concat(".download")) {}

FileDownloadHandler::~FileDownloadHandler() {
    // Still open: the transfer never finished, so its bytes are of no use.
    if (fd_ >= 0) discard();
}

bool FileDownloadHandler::open() {
    if (fd_ >= 0) return true;
    if (!error_.empty()) return false;
    std::error_code ignored;
    // A failure here needs no handling: the open below then fails and reports it.
    if (file_.has_parent_path()) fs::create_directories(file_.parent_path(), ignored);
    fd_ = ::open(temporary_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) fail("cannot write ");
    return fd_ >= 0;
}

void FileDownloadHandler::fail(const char* what) {
    if (error_.empty()) error_ = what + file_.string() + ": " + std::strerror(errno);
}

void FileDownloadHandler::receive(std::span<const uint8_t> bytes) {
    if (!open() || !error_.empty()) return;
    for (size_t written = 0; written < bytes.size();) {
        // write may take fewer bytes than offered: if 600 of 1000 go out, the next pass offers the
        // remaining 400. An interrupted call is simply repeated.
        ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail("cannot write ");
        written += static_cast<size_t>(n);
    }
}

void FileDownloadHandler::closeTemporary() {
    if (fd_ < 0) return;
    if (::close(fd_) != 0) fail("cannot write ");
    fd_ = -1;
}

std::string FileDownloadHandler::finish(const engine::WebRequest&) {
    open();  // an empty body still makes an (empty) file
    // Synced before the rename, so a crash cannot leave the final name on incomplete data.
    if (fd_ >= 0 && error_.empty() && ::fsync(fd_) != 0) fail("cannot write ");
    closeTemporary();
    if (error_.empty() && ::rename(temporary_.c_str(), file_.c_str()) != 0) fail("cannot replace ");
    if (!error_.empty()) {
        std::error_code ignored;
        fs::remove(temporary_, ignored);
        return error_;
    }
    // Makes the rename itself durable; failing here only weakens crash safety.
    int dir = ::open(file_.has_parent_path() ? file_.parent_path().c_str() : ".",
                     O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

void FileDownloadHandler::discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    std::error_code ignored;
    fs::remove(temporary_, ignored);
}

}  // namespace city
