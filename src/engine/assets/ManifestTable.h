#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// What a bundle manifest says: every bundle path in order, each with its
// content hash and its direct dependencies. Plain data shared by the builder
// and the BundleManifest asset.
class ManifestTable {
public:
    struct Bundle {
        std::string path;
        std::string hash;
        std::vector<std::string> dependencies;  // direct ones, in declaration order
    };

    // The hash a manifest lists for a bundle file: MD5 of its bytes, in hex.
    static std::string contentHash(std::span<const uint8_t> bytes);

    static std::optional<ManifestTable> parse(const std::string& text, std::string* error);
    std::string serialize() const;

    // False when the path is listed already.
    bool add(Bundle bundle);
    const std::vector<Bundle>& bundles() const { return bundles_; }
    const Bundle* find(const std::string& path) const;

    std::vector<std::string> allBundles() const;
    std::vector<std::string> directDependencies(const std::string& path) const;
    // Dependencies at every level, each once, in manifest order; never the
    // bundle itself (also when a cycle leads back to it).
    std::vector<std::string> allDependencies(const std::string& path) const;
    // Empty for a bundle the manifest does not list.
    std::string hash(const std::string& path) const;

private:
    std::vector<Bundle> bundles_;
};

}  // namespace engine
