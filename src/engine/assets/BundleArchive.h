#pragma once

#include "engine/assets/BundleIndex.h"
#include "engine/assets/ZipReader.h"

#include <memory>
#include <optional>
#include <string>

namespace engine {

// A bundle file checked and ready to read: a consistent zip whose index.json
// parses and whose every named entry is present. Plain data, safe to build on
// a worker thread; reads are thread-safe.
class BundleArchive {
public:
    using Bytes = ZipReader::Bytes;
    // The most an index or one asset may inflate to; a bundle claiming more is damaged.
    static constexpr uint64_t kMaxIndexBytes = uint64_t(16) << 20;
    static constexpr uint64_t kMaxAssetBytes = uint64_t(512) << 20;

    // None with `error` set for anything that is not a whole, well-formed bundle.
    static std::unique_ptr<BundleArchive> open(std::shared_ptr<const Bytes> bytes,
                                               std::string* error);
    static std::unique_ptr<BundleArchive> openFile(const std::string& path, std::string* error);

    // Reads every entry and checks its CRC: a damaged entry would otherwise
    // only show when its asset is loaded. False with `error` set.
    bool verify(std::string* error) const;

    const BundleIndex& index() const { return index_; }
    const std::string& name() const { return index_.bundleName(); }
    std::optional<Bytes> read(const AssetEntry& asset, std::string* error) const;
    // The entry's bytes without a copy where the archive stores them plainly.
    struct Data {
        Bytes owned;
        std::span<const uint8_t> view;
        std::span<const uint8_t> bytes() const { return view.data() ? view : std::span(owned); }
    };
    std::optional<Data> data(const AssetEntry& asset, std::string* error) const;

private:
    static std::unique_ptr<BundleArchive> check(std::shared_ptr<const Bytes> bytes,
                                                std::string& why);
    BundleArchive(std::unique_ptr<ZipReader> zip, BundleIndex index)
        : zip_(std::move(zip)), index_(std::move(index)) {}

    std::unique_ptr<ZipReader> zip_;
    BundleIndex index_;
};

// Reads a whole file; none with `error` set when it cannot be read.
std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path, std::string* error);

}  // namespace engine
