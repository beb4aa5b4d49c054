#pragma once

#include <optional>
#include <string>

#include "engine/scene/Routine.h"

namespace city {

// Where the store keeps expansion files for this installation.
struct ExpansionStorage {
    std::string externalStorage;
    bool mounted = false;
    std::string packageName;
    int versionCode = 0;
};

// The store's expansion-file downloader: the directory and main-file queries
// as the store forms them, and the fetch, which differs per platform.
class ExpansionDownloader {
public:
    static constexpr const char* kObbFolder = "Android/obb";

    explicit ExpansionDownloader(ExpansionStorage storage) : storage_(std::move(storage)) {}
    virtual ~ExpansionDownloader() = default;

    // storage + "/Android/obb/" + package; none unless the storage is mounted.
    std::optional<std::string> expansionDirectory() const;
    // "main." + version code + "." + package + ".obb" in `directory`.
    std::string mainExpansionPath(const std::string& directory) const;
    // That path when the file exists, else none.
    std::optional<std::string> mainExpansionFile(const std::string& directory) const;
    const ExpansionStorage& storage() const { return storage_; }

    // Fetches the main expansion file to `target`; finishes when done or failed.
    virtual engine::Routine fetch(std::string target) = 0;

private:
    ExpansionStorage storage_;
};

}  // namespace city
