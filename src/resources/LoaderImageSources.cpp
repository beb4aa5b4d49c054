/*
 * Supplies pictures to GUI loaders from the web, local files, and textures or sprites in bundles.
 * The hook set by install passes a loader to LoadExternalEx, which picks the source from the form
 * of its url; the answer ends in show, which gives the loader a wrapped texture or a failure.
 * Bundle pictures are cached by url and counted: letting go of a wrapper counts down through
 * freeExternal, and the Clear methods later destroy what is unused. Answers can arrive late, so
 * callbacks compare their url with the loader's current one before showing anything.
 */
#include "resources/LoaderImageSources.h"

#include <algorithm>
#include <cctype>

#include "core/config/AppConst.h"
#include "engine/scene/Log.h"
#include "resources/BundleUri.h"
#include "resources/NetImages.h"
#include "resources/ResourceManager.h"

namespace city {
namespace {

using engine::Ref;
using engine::Texture;
using engine::gui::Loader;

std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool startsWith(const std::string& text, const char* prefix) {
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return text.rfind(prefix, 0) == 0;
}

// The only object of the list, or the first named `asset` (lower-cased).
template <class T>
Ref<T> choose(const LoadedObjects* objects, const std::string& asset) {
    if (!objects) return {};
    std::vector<Ref<T>> found;
    for (const auto& object : *objects)
        if (Ref<T> typed = object.template as<T>()) found.push_back(typed);
    // A lone texture is taken whatever its name is. A sprite must match by name even when it is
    // the only one found.
    if (found.size() == 1 && std::is_same_v<T, Texture>) return found.front();
    for (const Ref<T>& typed : found)
        if (lowered(typed->name()) == asset) return typed;
    return {};
}

// The bundle name is taken by value because the coroutine resumes a frame later, when the caller's
// string may be gone.
engine::Routine release(ResourceManager& resources, std::string bundle) {
    co_await engine::nextFrame();
    resources.UnloadAssetBundle(bundle, false);
}

}  // namespace

LoaderImageSources& LoaderImageSources::instance() {
    static LoaderImageSources sources;
    return sources;
}

void LoaderImageSources::install(ResourceManager& resources) {
    // Only a pointer is kept, so uninstall has to run before this manager is destroyed.
    resources_ = &resources;
    Loader::setExternalLoad([this](Loader& loader, const std::string&) { LoadExternalEx(loader); });
}

void LoaderImageSources::uninstall(const ResourceManager& resources) {
    // A manager that has already been replaced by a later install must not take away the new one's
    // hook.
    if (resources_ != &resources) return;
    Loader::setExternalLoad({});
    resources_ = nullptr;
    extensions_.clear();
}

LoaderImageSources::Extension& LoaderImageSources::extensionOf(const Loader& loader) {
    // Entries of loaders that are gone are dropped on the way.
    std::erase_if(extensions_, [](const auto& entry) { return !entry.second.first; });
    auto& entry = extensions_[loader.id()];
    // This Ref is what the sweep above tests, so a new entry needs it before the next call.
    if (!entry.first) entry.first = Ref<Loader>(const_cast<Loader*>(&loader));
    return entry.second;
}

int LoaderImageSources::spriteTextureRef(const Ref<Texture>& texture) const {
    // Counts are kept by texture, not by url, so sprites cut from one texture add to the same
    // number.
    auto found = spriteTextureRef_.find(texture.get());
    return found == spriteTextureRef_.end() ? 0 : found->second.second;
}

void LoaderImageSources::LoadExternalEx(Loader& loader) {
    Extension& ext = extensionOf(loader);
    ext.loadFromType = None;
    const std::string url = loader.url();
    const Ref<Loader> self(&loader);
    if (!resources_) {
        loader.fail(url);
        return;
    }
    NetImages& images = resources_->netImages();
    // The order decides: a web or "file:" address that also contains "SpriteTexure" is still
    // loaded by its prefix. That spelling is what addresses are matched against, so changing it
    // would send them to the texture branch.
    if (startsWith(url, "http")) {
        ext.loadFromType = Network;
        images.LoadAssetFromNet(url, {}, [this, self](Ref<Texture> texture, const std::string& u) {
            if (self && texture && u == self->url()) show(self, u, texture, Network);
        });
    } else if (startsWith(url, "file:")) {
        ext.loadFromType = LocalFile;
        // Stored before the load starts, as SendToServer reads it from the callback.
        ext._localFilePath = url;
        images.LoadAssetFromLocal(url, [this, self](Ref<Texture> texture, const std::string& u) {
            if (!self || !texture || u != self->url()) return;
            show(self, u, texture, LocalFile);
            // Does nothing unless UpLoadImageToServer left a callback, so an ordinary local
            // picture is only shown.
            SendToServer(self, texture);
        });
    } else if (url.find("SpriteTexure") != std::string::npos) {
        ext.loadFromType = BundleSprite;
        loadBundleSprite(loader, url);
    } else {
        ext.loadFromType = BundleTexture;
        loadBundleTexture(loader, url);
    }
}

void LoaderImageSources::loadBundleTexture(Loader& loader, const std::string& url) {
    const Ref<Loader> self(&loader);
    if (auto cached = textures_.find(url); cached != textures_.end()) {
        // Each cache hit adds one use, and freeExternal takes it back when the wrapper made by
        // show is let go.
        ++cached->second.refNum;
        show(self, url, cached->second.texture2D, BundleTexture);
        return;
    }
    const BundleAssetName name = BundleUri::ParseBundleAssetURI(url);
    try {
        resources_->LoadAsset(
            engine::AssetType::Texture, name.bundle, {name.asset}, url,
            [this, self, url, asset = name.asset](
                Ref<engine::AssetBundle>, const LoadedObjects* objects, const std::string&) {
                const Ref<Texture> texture = choose<Texture>(objects, asset);
                if (!texture)
                    engine::log::warning("LoadExternalEx: no texture {} among {} loaded for {}",
                                         asset, objects ? objects->size() : 0, url);
                // An entry stored by an earlier answer is left alone. A new one starts at 1;
                // letting go of the wrapper made below brings it to 0, where ClearCache may
                // destroy it.
                if (texture && !textures_.count(url)) textures_[url] = ObjectCache{texture, 1};
                // Also called without a texture, so that the loader fails and its externalLoaded
                // callback hears of it.
                if (self && self->url() == url) show(self, url, texture, BundleTexture);
            },
            true);
    } catch (const std::exception& error) {
        engine::log::warning("LoadExternalEx {}: {}", url, error.what());
        // When LoadAsset throws, the failure is reported here so the loader is not left waiting.
        show(self, url, {}, BundleTexture);
    }
}

void LoaderImageSources::loadBundleSprite(Loader& loader, const std::string& url) {
    const Ref<Loader> self(&loader);
    // An entry whose sprite is gone is treated as a miss and loaded again.
    if (auto cached = sprites_.find(url); cached != sprites_.end() && cached->second) {
        const Ref<Texture> texture = cached->second->texture();
        // This creates a record at 0 if the texture has none, which is why the texture is set on
        // each hit.
        auto& count = spriteTextureRef_[texture.get()];
        count.first = texture;
        ++count.second;
        show(self, url, texture, BundleSprite, cached->second);
        return;
    }
    const BundleAssetName name = BundleUri::ParseBundleAssetURI(url);
    try {
        resources_->LoadAsset(
            engine::AssetType::Sprite, name.bundle, {name.asset}, url,
            [this, self, url, name](Ref<engine::AssetBundle>, const LoadedObjects* objects,
                                    const std::string&) {
                const Ref<engine::Sprite> sprite = choose<engine::Sprite>(objects, name.asset);
                if (sprite && !sprites_.count(url)) {
                    auto& count = spriteTextureRef_[sprite->texture().get()];
                    count.first = sprite->texture();
                    ++count.second;
                    sprites_[url] = sprite;
                }
                if (self && self->url() == url)
                    show(self, url, sprite ? sprite->texture() : Ref<Texture>(), BundleSprite,
                         sprite);
                // The sprite stays usable without its bundle. Released once this
                // load has ended: an unload while it is in flight would keep it.
                if (resources_) resources_->startRoutine(release(*resources_, name.bundle));
            },
            true);
    } catch (const std::exception& error) {
        engine::log::warning("LoadExternalEx {}: {}", url, error.what());
        show(self, url, {}, BundleSprite);
    }
}

void LoaderImageSources::show(const Ref<Loader>& loader, const std::string& url,
                              Ref<Texture> texture, std::int32_t source,
                              const Ref<engine::Sprite>& sprite) {
    if (!loader) return;
    const bool success = static_cast<bool>(texture);
    if (success) {
        // Source and url are captured by value: by the time the wrapper is freed, the loader may
        // show another address, and the count must go down on the old one.
        auto shared = std::make_shared<engine::gui::SharedTexture>(
            texture,
            [this, source, url](engine::gui::SharedTexture&) { freeExternal(source, url); });
        if (sprite) {
            // The sprite's rect holds position and size, while setExternal takes two corners: (10,
            // 20, 30, 40) becomes (10, 20, 40, 60).
            const glm::vec4 r = sprite->rect();
            loader->setExternal(url, std::move(shared), {r.x, r.y, r.x + r.z, r.y + r.w});
        } else {
            loader->setExternal(url, std::move(shared));
        }
    } else {
        loader->fail(url);
    }
    // A copy: the callback may change the loader's extension.
    const auto told = extensionOf(*loader).externalLoaded;
    if (told) told(success, url);
}

// The loader let go of the picture it showed: counted sources count down; a
// wrapper of any other source is only a wrapper, its texture is not ours.
void LoaderImageSources::freeExternal(std::int32_t source, const std::string& url) {
    // Only the count changes here; the texture stays cached for reuse until a Clear method runs. A
    // forced clear may have removed the entry before the wrapper went, and then there is nothing
    // to count.
    if (source == BundleSprite) {
        auto sprite = sprites_.find(url);
        if (sprite == sprites_.end() || !sprite->second) return;
        auto count = spriteTextureRef_.find(sprite->second->texture().get());
        if (count != spriteTextureRef_.end()) --count->second.second;
    } else if (source == BundleTexture) {
        auto cached = textures_.find(url);
        if (cached != textures_.end()) --cached->second.refNum;
    }
}

void LoaderImageSources::SendToServer(const Ref<Loader>& loader, Ref<Texture> texture) {
    Extension& ext = extensionOf(*loader);
    if (!ext._fun) return;
    if (!texture) {
        std::exchange(ext._fun, {})("");
        return;
    }
    // Emptied before the request starts, so each upload reports once and a callback may register
    // the next upload without it being wiped.
    auto fun = std::exchange(ext._fun, {});
    // Copied because the loader's extension may hold another path by the time the server answers.
    const std::string localFile = ext._localFilePath;
    NetImages& images = resources_->netImages();
    images.UpLoadImageToServer(
        texture, ext._webUrl, {ext._sendData.begin(), ext._sendData.end()},
        [&images, fun, localFile](const std::string& answer, int code) {
            // The answer becomes the address under which the local file is saved. One of a single
            // character or none is not saved, yet is still passed to fun when the code is 1.
            if (code == 1 && answer.size() > 1) {
                images.ClearNetHeadDataByUrl(answer);
                images.ClearNetHeadDataByNum();
                images.LoadAssetFromLocalAndSave(
                    answer, localFile, {}, [&images, answer](Ref<Texture> t, const std::string&) {
                        try {
                            images.saveToLocalFile(answer, t, false);
                        } catch (const std::exception& error) {
                            engine::log::error("saveToLocalFile {}: {}", answer, error.what());
                        }
                    });
            }
            // Reports the upload alone: a failed save is only logged, and any code but 1 gives an
            // empty string.
            fun(code == 1 ? answer : std::string());
        });
}

// The image must be a "file:" address, since only that branch of LoadExternalEx goes on to
// SendToServer.
void LoaderImageSources::UpLoadImageToServer(Loader& loader, const std::string& imageUrl,
                                             const std::string& webUrl,
                                             std::function<void(const std::string&)> fun) {
    Extension& ext = extensionOf(loader);
    // Address and callback must be in place before setUrl, because the load it starts ends in the
    // upload that reads them.
    ext._webUrl = webUrl;
    ext._fun = std::move(fun);
    loader.setUrl(imageUrl);
}

void LoaderImageSources::AddField(Loader& loader, const std::string& key,
                                  const std::string& value) {
    // Fields stay for later uploads of the same loader until ClearUploadData; adding a key again
    // replaces its value.
    extensionOf(loader)._sendData[key] = value;
}

void LoaderImageSources::ClearUploadData(Loader& loader) {
    extensionOf(loader)._sendData.clear();
}

void LoaderImageSources::SelectImage(Loader& loader) {
    const std::string picked = NetImages::UpLoadLocalImage();
    // An empty pick leaves the loader's current picture alone.
    if (!picked.empty()) loader.setUrl(picked);
}

void LoaderImageSources::SetIconUrl(Loader& loader, const std::string& url, bool check,
                                    const std::string& def) {
    // Only the "ExAssets" folder is checked, so with check on in bundle mode a picture found
    // solely in the package is replaced by def.
    const bool missing = check && AppConst::LuaBundleMode && !BundleUri::HasExABFile(url, '@', '$');
    loader.setUrl(missing ? def : url);
}

void LoaderImageSources::ClearCache(bool clear) {
    for (auto it = textures_.begin(); it != textures_.end();) {
        // With clear, textures still in use are destroyed as well, so loaders showing them should
        // be emptied first.
        if (clear || it->second.refNum < 1) {
            if (it->second.texture2D) engine::destroy(*it->second.texture2D);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void LoaderImageSources::ClearTextureCacheByUrl(const std::string& key, bool clear) {
    auto found = textures_.find(key);
    if (found == textures_.end() || !(clear || found->second.refNum < 1)) return;
    if (found->second.texture2D) engine::destroy(*found->second.texture2D);
    textures_.erase(found);
}

void LoaderImageSources::dropSprite(std::map<std::string, Ref<engine::Sprite>>::iterator sprite,
                                    bool clear) {
    // Read before the entry is erased, because the texture is needed afterwards for destroying.
    const Ref<Texture> texture = sprite->second ? sprite->second->texture() : Ref<Texture>();
    auto count = spriteTextureRef_.find(texture.get());
    // The count covers the whole texture: if sprites a and b share one and only a is shown, it is
    // 1 and neither is dropped. No record means unused.
    const bool unused = count == spriteTextureRef_.end() || count->second.second < 1;
    if (!clear && !unused) return;
    sprites_.erase(sprite);
    if (count != spriteTextureRef_.end()) spriteTextureRef_.erase(count);
    if (texture) engine::destroy(*texture);
}

void LoaderImageSources::ClearSpriteCache(bool clear) {
    for (auto it = sprites_.begin(); it != sprites_.end();) {
        // Taken first because dropSprite may erase the current entry; erasing from a map leaves
        // other iterators valid. Where two sprites share an unused texture, the first drop removes
        // its count and the second then goes as uncounted.
        auto next = std::next(it);
        dropSprite(it, clear);
        it = next;
    }
    // Also forgets counts of textures that no cached sprite refers to any more.
    if (clear) spriteTextureRef_.clear();
}

void LoaderImageSources::ClearSpriteTextureCacheByUrl(const std::string& key, bool clear) {
    auto found = sprites_.find(key);
    if (found != sprites_.end()) dropSprite(found, clear);
}

}  // namespace city
