#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine::io {

// Reads a whole file named by a user or a package. Only a regular file is
// read: a folder, pipe or device where a file is expected is refused with a
// message, so nothing is sized from what such a thing reports, and a read
// never runs without end. Bytes are held as they arrive, up to `limit`.
class InputFile {
public:
    static constexpr std::size_t kDefaultLimit = std::size_t(1) << 30;

    // None with `error` set ("<path>: is a folder, not a file") when the file
    // cannot be read whole or holds more than `limit` bytes.
    static std::optional<std::string> readText(const std::filesystem::path& path,
                                               std::string* error,
                                               std::size_t limit = kDefaultLimit);
    static std::optional<std::vector<std::uint8_t>> readBytes(const std::filesystem::path& path,
                                                              std::string* error,
                                                              std::size_t limit = kDefaultLimit);
};

}  // namespace engine::io
