#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

typedef struct zip zip_t;

namespace engine {

// Read-only zip archive over bytes held in memory. Entry reads lock, so one
// reader can serve the main thread and the loading thread at once.
class ZipReader {
public:
    using Bytes = std::vector<uint8_t>;

    // None with `error` set when the bytes are not a consistent zip archive.
    static std::unique_ptr<ZipReader> open(std::shared_ptr<const Bytes> bytes, std::string* error);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool contains(const std::string& entry) const;
    std::vector<std::string> entryNames() const;
    // The entry's bytes, checked against its CRC; none with `error` set otherwise.
    std::optional<Bytes> read(const std::string& entry, std::string* error) const;

private:
    ZipReader(std::shared_ptr<const Bytes> bytes, zip_t* archive);

    std::shared_ptr<const Bytes> bytes_;
    zip_t* archive_;
    mutable std::mutex mutex_;
};

}  // namespace engine
