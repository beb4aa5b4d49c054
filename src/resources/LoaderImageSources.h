#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture.h"
#include "engine/gui/Loader.h"
#include "engine/scene/Ref.h"

namespace city {

class ResourceManager;

// The game's sources for loader URLs that are not package items: web
// addresses through the network image cache, "file:" URLs with the avatar
// upload, and bundle textures and sprites shared in caches with counts of the
// loaders that show them. Cached textures are released only by the clean-up
// operations, never by a loader letting go.
class LoaderImageSources {
public:
    enum LoadFromType : std::int32_t {
        None = 0,
        BundleTexture = 1,
        BundleSprite = 2,
        Network = 3,
        LocalFile = 4
    };

    // What the game adds to each loader.
    struct Extension {
        std::int32_t loadFromType = None;
        std::string _localFilePath;
        std::string _webUrl;
        std::map<std::string, std::string> _sendData;
        std::function<void(const std::string&)> _fun;
        std::function<void(bool, const std::string&)> externalLoaded;
    };
    struct ObjectCache {
        engine::Ref<engine::Texture> texture2D;
        std::int32_t refNum = 0;
    };

    static LoaderImageSources& instance();

    // Takes over the loaders' external load and free hooks, loading through `resources`.
    void install(ResourceManager& resources);
    // Lets the hooks go when `resources` is the manager they load through.
    void uninstall(const ResourceManager& resources);

    Extension& extensionOf(const engine::gui::Loader& loader);

    void LoadExternalEx(engine::gui::Loader& loader);

    void UpLoadImageToServer(engine::gui::Loader& loader, const std::string& imageUrl,
                             const std::string& webUrl,
                             std::function<void(const std::string&)> fun);
    void AddField(engine::gui::Loader& loader, const std::string& key, const std::string& value);
    void ClearUploadData(engine::gui::Loader& loader);
    void SelectImage(engine::gui::Loader& loader);
    void SetIconUrl(engine::gui::Loader& loader, const std::string& url, bool check,
                    const std::string& def);

    void ClearCache(bool clear);
    void ClearTextureCacheByUrl(const std::string& key, bool clear);
    void ClearSpriteCache(bool clear);
    void ClearSpriteTextureCacheByUrl(const std::string& key, bool clear);

    const std::map<std::string, ObjectCache>& sTextureCache() const { return textures_; }
    const std::map<std::string, engine::Ref<engine::Sprite>>& sSpriteCache() const {
        return sprites_;
    }
    int spriteTextureRef(const engine::Ref<engine::Texture>& texture) const;

private:
    LoaderImageSources() = default;

    void loadBundleTexture(engine::gui::Loader& loader, const std::string& url);
    void loadBundleSprite(engine::gui::Loader& loader, const std::string& url);
    // Shows the texture (none puts the loader in error), then tells externalLoaded.
    // `sprite` set: only its part of the texture is shown.
    void show(const engine::Ref<engine::gui::Loader>& loader, const std::string& url,
              engine::Ref<engine::Texture> texture, std::int32_t source,
              const engine::Ref<engine::Sprite>& sprite = {});
    void freeExternal(std::int32_t source, const std::string& url);
    void SendToServer(const engine::Ref<engine::gui::Loader>& loader,
                      engine::Ref<engine::Texture> texture);
    void dropSprite(std::map<std::string, engine::Ref<engine::Sprite>>::iterator sprite,
                    bool clear);

    ResourceManager* resources_ = nullptr;
    std::map<int, std::pair<engine::Ref<engine::gui::Loader>, Extension>> extensions_;
    std::map<std::string, ObjectCache> textures_;
    std::map<std::string, engine::Ref<engine::Sprite>> sprites_;
    std::map<const engine::Texture*, std::pair<engine::Ref<engine::Texture>, std::int32_t>>
        spriteTextureRef_;
};

}  // namespace city
