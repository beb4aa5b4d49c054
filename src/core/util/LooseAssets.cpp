/*
 * Answers requests for loose assets with nothing: LoadAllAsset returns an empty list, and both
 * single-asset loaders draw on it, so they return null.
 */
#include "core/util/LooseAssets.h"

#include "core/config/AppConst.h"

namespace city {

bool LooseAssets::isExAssetResource(const std::string& key) {
    // The extra-asset table is never filled.
    return false;
}

engine::Object* LooseAssets::LoadAsset(const std::string& uri, bool withExt,
                                       const std::string& resRoot) {
    std::vector<engine::Object*> all = LoadAllAsset(uri, withExt, resRoot);
    return all.empty() ? nullptr : all.front();
}

std::vector<engine::Object*> LooseAssets::LoadAllAsset(const std::string&, bool,
                                                       const std::string&) {
    // Turning LuaBundleMode off stops the build here, so the empty list cannot pass for the result
    // of a real lookup.
    static_assert(AppConst::LuaBundleMode, "a loose-resource mode needs a loose-resource reader");
    return {};
}

engine::Object* LooseAssets::LoadSubAsset(const std::string& uri, const std::string& subAssets,
                                          bool withExt, const std::string& resRoot) {
    // The first match in list order wins, and null entries are skipped before their name is read.
    for (engine::Object* object : LoadAllAsset(uri, withExt, resRoot))
        if (object && object->name() == subAssets) return object;
    return nullptr;
}

}  // namespace city
