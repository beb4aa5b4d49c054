#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

typedef struct zip zip_t;

namespace engine {

// Read-only zip archive over bytes held in memory. Entry reads lock, so one
// reader can serve the main thread and the loading thread at once.
class ZipReader {
public:
    using Bytes = std::vector<uint8_t>;
    // Deflate cannot do better than about 1032 to 1; an entry claiming more
    // than this many bytes per compressed byte is refused before it is read.
    static constexpr uint64_t kMaxRatio = 1100;
    static constexpr uint64_t kMaxEntryBytes = uint64_t(1) << 30;

    // None with `error` set when the bytes are not a consistent zip archive.
    static std::unique_ptr<ZipReader> open(std::shared_ptr<const Bytes> bytes, std::string* error);
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    bool contains(const std::string& entry) const;
    std::vector<std::string> entryNames() const;
    // The entry's bytes, checked against its CRC and its declared size; none
    // with `error` set otherwise, or when it claims more than `maxBytes` or
    // more than its compressed size can hold. The buffer grows only as bytes
    // are inflated, never to the claimed size up front.
    std::optional<Bytes> read(const std::string& entry, std::string* error,
                              uint64_t maxBytes = kMaxEntryBytes) const;
    // Reads the whole entry in pieces and checks it against its CRC, without
    // holding it in memory; false with `error` set when it is damaged or
    // claims a size read() would refuse.
    bool verify(const std::string& entry, std::string* error,
                uint64_t maxBytes = kMaxEntryBytes) const;
    // A stored (uncompressed) entry's bytes where they lie in the archive,
    // checked against its CRC: no copy for already-compressed data such as
    // PNG. False with `error` empty when the entry is compressed (use read);
    // false with `error` set when it is damaged.
    bool storedView(const std::string& entry, std::span<const uint8_t>& view,
                    std::string* error) const;

private:
    ZipReader(std::shared_ptr<const Bytes> bytes, zip_t* archive);
    bool centralOffset(int64_t index, uint64_t& localHeader) const;

    std::shared_ptr<const Bytes> bytes_;
    zip_t* archive_;
    // Local header offset of each entry in central-directory order (libzip's
    // index order); empty when the directory is not the plain kind we read.
    std::vector<uint64_t> localHeaders_;
    mutable std::mutex mutex_;
};

}  // namespace engine
