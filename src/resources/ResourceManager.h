#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/startup/Manager.h"
#include "engine/assets/BundleCache.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Material.h"
#include "engine/scene/Routine.h"
#include "resources/FailedTemplates.h"
#include "resources/LoadAssetRequest.h"
#include "resources/NetImages.h"

namespace city {

// Asset bundles with dependencies and reference counts. Loads of one bundle
// path merge into one routine; a bundle is unloaded when its count falls to
// zero while no load of it is in flight. Network pictures are its second
// half (netImages()), run on its routines.
class ResourceManager : public Manager {
public:
    static constexpr const char* kManifestAsset = "AssetBundleManifest";

    using Requests = std::vector<std::shared_ptr<LoadAssetRequest>>;

    void Initialize(const std::string& manifestName, std::function<void()> initOK);
    engine::Ref<engine::BundleManifest> assetBundleManifest() const {
        return m_AssetBundleManifest;
    }

    // Throws std::runtime_error when the short name matches no manifest path,
    // and std::invalid_argument for a web address with an unusable bundle
    // path or version (refused before any request).
    void LoadAsset(engine::AssetType type, const std::string& abName,
                   std::vector<std::string> assetNames, std::string assetUrl, LoadCallback callback,
                   bool loadSubAssets);
    void LoadPrefab(const std::string& abName, const std::string& assetName, LoadCallback callback);
    void LoadPrefab(const std::string& abName, std::vector<std::string> assetNames,
                    LoadCallback callback);
    // func(object): the one asset of the address when it is an object template.
    void LoadPrefab(const std::string& uri, std::function<void(engine::Ref<engine::Object>)> func);
    void LoadMaterial(const std::string& uri, const engine::Material& mat,
                      std::function<void(engine::Ref<engine::Material>)> func);

    // An object template of the package's built-in resources (its "Resources"
    // folder: resPath + ".json"), loaded once; null when there is none.
    engine::Ref<engine::Object> Load(const std::string& resPath);

    std::optional<std::string> GetRealAssetPath(const std::string& abName);
    // Throws std::invalid_argument when "?ver=" is not followed by a whole
    // decimal number that fits 32 bits.
    static void ParseBundleName(bool isWebAb, std::string& bundleName, uint32_t& verCode,
                                std::string& url);
    // Only when the bundle and every dependency recorded for it are loaded.
    AssetBundleInfo* GetLoadedAssetBundle(const std::string& abName);

    void UnloadAssetBundle(const std::string& abName, bool isThorough);
    // True when the bundle stays loaded (still counted, or its load is in flight).
    bool UnloadAssetBundleInternal(const std::string& abName, bool isThorough);
    void UnloadDependencies(const std::string& abName, bool isThorough);

    const std::vector<std::string>& allManifest() const { return m_AllManifest; }
    const std::map<std::string, AssetBundleInfo>& loadedBundles() const {
        return m_LoadedAssetBundles;
    }
    const std::map<std::string, Requests>& loadRequests() const { return m_LoadRequests; }
    // Where web bundles are cached (under the writable data directory by default).
    void setBundleCache(std::shared_ptr<engine::BundleCache> cache) { cache_ = std::move(cache); }
    engine::BundleCache& bundleCache();

    NetImages& netImages() { return netImages_; }
    FailedTemplates& failedTemplates() { return failedTemplates_; }

    unsigned frameHooks() const override { return 0; }

protected:
    // Loaders resolve their non-package URLs through this manager while it lives.
    void awake() override;
    void onDestroy() override;

private:
    engine::Routine OnLoadAsset(engine::AssetType type, std::string abName, bool isWebAb,
                                uint32_t verCode, std::string url);
    engine::Routine OnLoadAssetBundle(std::string abName, engine::AssetType type, bool isWebAb,
                                      uint32_t verCode, std::string url);
    engine::Routine loadDependency(std::string dependency, engine::AssetType type);
    engine::Routine collect(engine::AssetBundle& bundle, const LoadAssetRequest& request,
                            LoadedObjects& objects);
    engine::Routine openLocal(std::string abName, std::string url);
    engine::Routine download(std::string abName, engine::AssetType type, uint32_t verCode,
                             std::string url);
    void failRequests(const std::string& abName);
    void storeManifest(engine::Ref<engine::BundleManifest> manifest);

    engine::Ref<engine::BundleManifest> m_AssetBundleManifest;
    std::vector<std::string> m_AllManifest;
    std::map<std::string, std::vector<std::string>> m_Dependencies;
    std::map<std::string, AssetBundleInfo> m_LoadedAssetBundles;
    std::map<std::string, Requests> m_LoadRequests;
    std::map<std::string, engine::Ref<engine::Material>> m_matDic;
    std::shared_ptr<engine::BundleCache> cache_;
    std::map<std::string, engine::Ref<engine::Object>> builtIn_;
    FailedTemplates failedTemplates_;
    NetImages netImages_{[this](engine::Routine routine) { startRoutine(std::move(routine)); }};
};

}  // namespace city
