/*
 * Writes a file and forces it to disk with POSIX calls, stopping at the first step that fails.
 */
#include "engine/io/DurableFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace engine::io {

bool DurableFile::write(const std::filesystem::path& file, std::string_view bytes,
                        std::string* error) {
    // Reads errno, so it has to run before the descriptor is closed, as close may overwrite it.
    auto fail = [&] {
        if (error) *error = std::strerror(errno);
        return false;
    };
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return fail();
    std::size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A zero-byte write sets no errno, so one is supplied for the message.
            if (n == 0) errno = EIO;
            const bool failed = fail();
            ::close(fd);
            return failed;
        }
        written += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        const bool failed = fail();
        ::close(fd);
        return failed;
    }
    // Closing can still report a write error, so its result counts too.
    if (::close(fd) != 0) return fail();
    return true;
}

void DurableFile::syncFolder(const std::filesystem::path& folder) {
    // A bare file name has an empty parent path, which means the current folder.
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace engine::io
