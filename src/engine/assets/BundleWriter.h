#pragma once

#include "engine/assets/BundleIndex.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Assembles one bundle file: index.json plus one entry per asset with data.
// Deterministic: the same assets added in the same order give the same bytes.
class BundleWriter {
public:
    using Bytes = std::vector<uint8_t>;

    explicit BundleWriter(std::string bundleName) : index_(toLower(std::move(bundleName))) {}

    // False with `error` set when the name is taken, or the name or entry is
    // not printable UTF-8. Data-less assets
    // (sprites) pass empty `data`; their entry stays empty.
    bool add(AssetEntry asset, Bytes data, std::string* error);
    const BundleIndex& index() const { return index_; }
    // The bundle bytes; empty with `error` set on failure (a bundle name that
    // is not printable UTF-8 among them).
    Bytes finish(std::string* error) const;

private:
    BundleIndex index_;
    struct Entry {
        std::string name;
        Bytes data;
        bool compress;
    };
    std::vector<Entry> entries_;
};

}  // namespace engine
