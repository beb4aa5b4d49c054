/*
 * Reads a regular file into a string or a byte vector through one shared template. Kind and size
 * are checked on the open descriptor, not on the path, so the file that was checked is the one
 * read even if the path is replaced meanwhile. The reported size only allows an early refusal and
 * sets the reservation; the loop reads to the end and applies the limit to the bytes that came.
 */
#include "engine/io/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace engine::io {
namespace {

// Owns one descriptor and closes it on every return. Copying is disabled because two owners would
// close the same number twice. A negative value from a failed open is held but not closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

std::string kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "is a folder, not a file";
    if (S_ISFIFO(mode)) return "is a pipe, not a file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "is a device, not a file";
    if (S_ISSOCK(mode)) return "is a socket, not a file";
    return "is not a regular file";
}

template <class Buffer>
std::optional<Buffer> readWhole(const std::filesystem::path& path, std::string* error,
                                std::size_t limit) {
    auto fail = [&](const std::string& why) -> std::optional<Buffer> {
        if (error) *error = path.string() + ": " + why;
        return std::nullopt;
    };
    // Non-blocking so that opening a pipe does not wait for a writer.
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return fail(std::strerror(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return fail(std::strerror(errno));
    if (!S_ISREG(info.st_mode)) return fail(kindOf(info.st_mode));
    // A negative size would turn into a huge number in the unsigned cast, so it is raised to 0
    // first.
    const auto size = static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
    auto tooLarge = [&] {
        return fail("larger than the " + std::to_string(limit) + " bytes a file may have here");
    };
    if (size > limit) return tooLarge();
    Buffer bytes;
    // The size of a regular file is only a hint: it may shrink or grow while read.
    bytes.reserve(static_cast<std::size_t>(size));
    char chunk[64 * 1024];
    for (;;) {
        const std::size_t held = bytes.size();
        // Checked before each read, so the buffer can pass the limit by at most one read, 64 KiB,
        // before it is refused.
        if (held > limit) return tooLarge();
        // Into the reserved room while there is some, else through the chunk,
        // so the buffer grows only for bytes that really came.
        const std::size_t room = bytes.capacity() - held;
        char* into = chunk;
        std::size_t want = sizeof chunk;
        if (room > 0) {
            // Stays within the capacity, so nothing is reallocated. When the file exactly fills
            // it, the last read, which finds the end, goes to the chunk and the buffer need not
            // grow.
            bytes.resize(held + std::min(room, want));
            into = reinterpret_cast<char*>(bytes.data()) + held;
            want = bytes.size() - held;
        }
        const ssize_t n = ::read(fd.get(), into, want);
        // Cuts the buffer back to what arrived: 40 bytes read into room for 100 leave 40 more than
        // before. An error counts as 0, so an interrupted read can simply be repeated.
        if (room > 0) bytes.resize(held + static_cast<std::size_t>(std::max<ssize_t>(n, 0)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(std::strerror(errno));
        if (n == 0) break;
        if (room == 0) bytes.insert(bytes.end(), chunk, chunk + n);
    }
    if (bytes.size() > limit) return tooLarge();
    return bytes;
}

}  // namespace

std::optional<std::string> InputFile::readText(const std::filesystem::path& path,
                                               std::string* error, std::size_t limit) {
    return readWhole<std::string>(path, error, limit);
}

std::optional<std::vector<std::uint8_t>> InputFile::readBytes(const std::filesystem::path& path,
                                                              std::string* error,
                                                              std::size_t limit) {
    return readWhole<std::vector<std::uint8_t>>(path, error, limit);
}

}  // namespace engine::io
