#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Writes a zip archive into memory. The same entries in the same order give
// the same bytes: times and attributes are fixed, nothing of the host leaks in.
class ZipWriter {
public:
    using Bytes = std::vector<uint8_t>;

    // `compress` deflates the entry; already-compressed data (PNG, JPEG, Ogg) is stored.
    void add(std::string entry, Bytes data, bool compress);
    // The archive bytes; empty with `error` set on failure.
    Bytes finish(std::string* error) const;

private:
    struct Entry {
        std::string name;
        Bytes data;
        bool compress;
    };
    std::vector<Entry> entries_;
};

}  // namespace engine
