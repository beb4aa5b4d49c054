#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetType.h"
#include "engine/scene/Ref.h"

namespace city {

// One loaded bundle and how many users hold it; a new record starts at 0.
struct AssetBundleInfo {
    engine::Ref<engine::AssetBundle> m_AssetBundle;
    int32_t m_ReferencedCount = 0;
};

using LoadedObjects = std::vector<engine::Ref<engine::Object>>;
// (bundle, loaded objects, the request's url); (none, none, "") on failure.
// A script's callback is adapted into one of these by the bindings.
using LoadCallback =
    std::function<void(engine::Ref<engine::AssetBundle>, const LoadedObjects*, const std::string&)>;

// One call of ResourceManager::LoadAsset, waiting for its bundle.
struct LoadAssetRequest {
    engine::AssetType assetType = engine::AssetType::ObjectTemplate;
    std::vector<std::string> assetNames;
    LoadCallback callback;
    std::string url;
    bool loadSubAssets = false;
};

}  // namespace city
