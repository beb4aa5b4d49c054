#pragma once

#include <string>
#include <vector>

#include "engine/scene/Object.h"

namespace city {

// Loose development resources under resRoot ("BundleResources"), which
// components read only when scripts do not come from bundles. This build
// reads them from bundles (LuaBundleMode is fixed on), so nothing is loose;
// nor is there a table of extra bundles.
class LooseAssets {
public:
    static engine::Object* LoadAsset(const std::string& uri, bool withExt,
                                     const std::string& resRoot);
    static std::vector<engine::Object*> LoadAllAsset(const std::string& uri, bool withExt,
                                                     const std::string& resRoot);
    // The first of LoadAllAsset's objects named subAssets, or null.
    static engine::Object* LoadSubAsset(const std::string& uri, const std::string& subAssets,
                                        bool withExt, const std::string& resRoot);
    static void LoadExAssetsConfig(const std::string& path) {}
    static bool isExAssetResource(const std::string& key);
};

}  // namespace city
