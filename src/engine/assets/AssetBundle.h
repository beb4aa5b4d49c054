#pragma once

#include "engine/assets/AssetBundleCreateRequest.h"
#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/AssetDecoder.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/Texture.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// A loaded bundle file. Assets load from it by name and type, synchronously or
// asynchronously; loading the same asset again gives the same object. Bundle
// and asset names are case-insensitive. Main thread only.
class AssetBundle : public Asset {
public:
    using Bytes = std::vector<uint8_t>;

    // None (with a logged error) for a missing, truncated or corrupt file, a
    // bad index, or a bundle of the same name that is loaded already.
    static Ref<AssetBundle> loadFromFile(const std::string& path);
    static Ref<AssetBundle> loadFromMemory(Bytes bytes);
    // An archive opened (and checked) by the caller; `origin` names it in errors.
    static Ref<AssetBundle> fromArchive(std::unique_ptr<BundleArchive> archive,
                                        const std::string& origin);
    // The read and unzip run on the loading thread; needs a live AssetSystem.
    static std::shared_ptr<AssetBundleCreateRequest> loadFromFileAsync(std::string path);
    static std::shared_ptr<AssetBundleCreateRequest> loadFromMemoryAsync(Bytes bytes);

    static std::vector<Ref<AssetBundle>> getAllLoadedAssetBundles();
    static Ref<AssetBundle> findLoaded(const std::string& name);
    static void unloadAllAssetBundles(bool unloadAllLoadedObjects);

    bool contains(const std::string& name) const { return archive_->index().find(name) != nullptr; }
    std::vector<std::string> getAssetNames() const;
    std::optional<AssetType> typeOf(const std::string& name) const;
    // Null when the bundle holds no asset of that name and type, or it does not decode.
    Ref<Object> loadAsset(const std::string& name, AssetType type);
    template <class T>
    Ref<T> loadAsset(const std::string& name, AssetType type) {
        return loadAsset(name, type).as<T>();
    }
    // Every asset of the type, in bundle order (those that fail to decode are left out).
    std::vector<Ref<Object>> loadAllAssets(AssetType type);
    std::shared_ptr<AssetBundleRequest> loadAssetAsync(const std::string& name, AssetType type);
    std::shared_ptr<AssetBundleRequest> loadAllAssetsAsync(AssetType type);

    // Releases the bundle; with `unloadAllLoadedObjects` every asset loaded
    // from it is destroyed too (its handles read null), otherwise they live on.
    void unload(bool unloadAllLoadedObjects);

    explicit AssetBundle(std::shared_ptr<const BundleArchive> archive);

protected:
    void teardown() override;

private:
    static Ref<AssetBundle> open(std::unique_ptr<BundleArchive> archive, const std::string& origin,
                                 const std::string& error);
    static std::shared_ptr<AssetBundleCreateRequest> openAsync(
        std::function<std::unique_ptr<BundleArchive>(std::string*)> read, std::string origin);

    std::vector<const AssetEntry*> entriesOf(AssetType type) const;
    // The entries to decode for `wanted`: those not loaded yet, textures of
    // sprites and materials first.
    std::vector<const AssetEntry*> decodeList(const std::vector<const AssetEntry*>& wanted) const;
    Ref<Object> cached(const std::string& name) const;
    std::vector<Ref<Object>> loadEntries(const std::vector<const AssetEntry*>& wanted);
    std::shared_ptr<AssetBundleRequest> loadEntriesAsync(std::vector<const AssetEntry*> wanted,
                                                         bool keepEmpty);
    void materializeAll(const std::vector<const AssetEntry*>& entries,
                        std::vector<DecodedAsset> decoded);
    Ref<Object> materialize(const AssetEntry& asset, DecodedAsset decoded);
    Ref<Object> makeSprite(const AssetEntry& asset);
    Ref<Object> makeMaterial(const AssetEntry& asset, const nlohmann::json& doc);
    Ref<Object> makeTemplate(const AssetEntry& asset, const nlohmann::json& doc);
    Ref<Texture> findTexture(const std::string& address);

    std::shared_ptr<const BundleArchive> archive_;
    std::map<std::string, Ref<Object>> loaded_;
};

}  // namespace engine
