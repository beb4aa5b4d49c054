#pragma once

#include "engine/assets/AssetStore.h"
#include "engine/assets/ManifestTable.h"

namespace engine {

// The content's bundle manifest: every bundle path, dependencies, hashes.
class BundleManifest : public Asset {
public:
    explicit BundleManifest(ManifestTable table, std::string name = {});

    std::vector<std::string> getBundles() const { return table_.allBundles(); }
    std::vector<std::string> getDirectDependencies(const std::string& bundle) const {
        return table_.directDependencies(bundle);
    }
    // Every level, each once, in manifest order.
    std::vector<std::string> getDependencies(const std::string& bundle) const {
        return table_.allDependencies(bundle);
    }
    // Empty for a bundle the manifest does not list.
    std::string getHash(const std::string& bundle) const { return table_.hash(bundle); }
    const ManifestTable& table() const { return table_; }

private:
    ManifestTable table_;
};

}  // namespace engine
