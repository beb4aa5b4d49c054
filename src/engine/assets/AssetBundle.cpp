/*
 * Opens bundle archives and turns their entries into engine objects, keeping one live object per
 * asset name. Every way of opening ends in open(), which refuses duplicates and records the bundle
 * in a shared list that teardown() later removes it from. A load picks the entries still needed,
 * decodes them, builds the objects into loaded_ and reads the results back from there by name. The
 * asynchronous paths move only reading and decoding to the background; objects are built in the
 * completion step. Textures must be built before sprites, which look for theirs in loaded_ alone.
 */
#include "engine/assets/AssetBundle.h"

#include "engine/assets/AssetSystem.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Material.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextFile.h"
#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"

#include <algorithm>

namespace engine {
namespace {

using nlohmann::json;

// These handles do not own the bundles, the AssetStore does, so an entry reads null once its
// bundle is destroyed.
std::vector<Ref<AssetBundle>>& loadedBundles() {
    static std::vector<Ref<AssetBundle>> bundles;
    return bundles;
}

void forgetDestroyed() {
    auto& bundles = loadedBundles();
    bundles.erase(std::remove(bundles.begin(), bundles.end(), nullptr), bundles.end());
}

// Reads up to four numbers and keeps the fallback for any component that is missing or not a
// number. With a fallback of 0.5 throughout, [1, "x", 3] gives (1, 0.5, 3, 0.5); a fifth element
// is ignored.
glm::vec4 vec4Of(const json& value, glm::vec4 fallback) {
    if (!value.is_array()) return fallback;
    glm::vec4 v = fallback;
    for (size_t i = 0; i < 4 && i < value.size(); ++i) {
        if (value[i].is_number()) v[static_cast<int>(i)] = value[i].get<float>();
    }
    return v;
}

// The member object `key`, or an empty object when it is missing or not an object.
const json& objectAt(const json& doc, const char* key) {
    // Static because a reference to it is returned. The other result points into doc, which must
    // therefore outlive the use of it.
    static const json empty = json::object();
    auto it = doc.find(key);
    return it != doc.end() && it->is_object() ? *it : empty;
}

// Moves the bytes into one shared, read-only buffer, so a background closure can hold them without
// a copy.
std::shared_ptr<const BundleArchive::Bytes> share(AssetBundle::Bytes bytes) {
    return std::make_shared<const BundleArchive::Bytes>(std::move(bytes));
}

}  // namespace

// The base class is initialised first, so the name is read before the archive is moved into the
// member. The archive must not be null.
AssetBundle::AssetBundle(std::shared_ptr<const BundleArchive> archive)
    : Asset(archive->name()), archive_(std::move(archive)) {}

// The error text is used only when the archive is null; a duplicate name gets its own message.
Ref<AssetBundle> AssetBundle::open(std::unique_ptr<BundleArchive> archive,
                                   const std::string& origin, const std::string& error) {
    if (!archive) {
        log::error("AssetBundle: cannot open {}: {}", origin, error);
        return nullptr;
    }
    // For asynchronous opens this check runs at completion, not at the request. If two requests
    // for the same bundle overlap, the first to complete wins and the other finishes with null.
    if (findLoaded(archive->name())) {
        log::error("AssetBundle: cannot open {}: bundle '{}' is loaded already", origin,
                   archive->name());
        return nullptr;
    }
    // The archive becomes shared here so that a background load can keep it alive after the bundle
    // itself is gone.
    Ref<AssetBundle> bundle = AssetStore::instance().adopt(
        std::make_unique<AssetBundle>(std::shared_ptr<const BundleArchive>(std::move(archive))));
    loadedBundles().push_back(bundle);
    return bundle;
}

Ref<AssetBundle> AssetBundle::loadFromFile(const std::string& path) {
    std::string error;
    auto archive = BundleArchive::openFile(path, &error);
    return open(std::move(archive), path, error);
}

Ref<AssetBundle> AssetBundle::loadFromMemory(Bytes bytes) {
    std::string error;
    auto archive = BundleArchive::open(share(std::move(bytes)), &error);
    return open(std::move(archive), "bundle from memory", error);
}

Ref<AssetBundle> AssetBundle::fromArchive(std::unique_ptr<BundleArchive> archive,
                                          const std::string& origin) {
    return open(std::move(archive), origin, "no archive");
}

// The caller gets a request in every case. Without an asset system it is already finished, with a
// null bundle, when it is returned.
std::shared_ptr<AssetBundleCreateRequest> AssetBundle::openAsync(
    std::function<std::unique_ptr<BundleArchive>(std::string*)> read, std::string origin) {
    auto request = std::make_shared<AssetBundleCreateRequest>();
    AssetSystem* system = AssetSystem::currentOrNull();
    if (!system) {
        log::error("AssetBundle: cannot open {}: no asset system is running", origin);
        request->finish(nullptr);
        return request;
    }
    struct Result {
        std::unique_ptr<BundleArchive> archive;
        std::string error;
    };
    // Both closures hold this one Result: the background step fills in the archive or the error,
    // and the completion step takes them from it.
    auto result = std::make_shared<Result>();
    system->background([result, read = std::move(read)] { result->archive = read(&result->error); },
                       [request, result, origin = std::move(origin)] {
                           request->finish(open(std::move(result->archive), origin, result->error));
                       });
    return request;
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::loadFromFileAsync(std::string path) {
    return openAsync([path](std::string* error) { return BundleArchive::openFile(path, error); },
                     path);
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::loadFromMemoryAsync(Bytes bytes) {
    auto shared = share(std::move(bytes));
    return openAsync([shared](std::string* error) { return BundleArchive::open(shared, error); },
                     "bundle from memory");
}

// Destroyed bundles are dropped first, and the list is returned as a copy, so a caller may unload
// bundles while walking it.
std::vector<Ref<AssetBundle>> AssetBundle::getAllLoadedAssetBundles() {
    forgetDestroyed();
    return loadedBundles();
}

// Only the requested name is lowercased, so the match relies on name() being lowercase already.
Ref<AssetBundle> AssetBundle::findLoaded(const std::string& name) {
    const std::string key = toLower(name);
    for (const Ref<AssetBundle>& bundle : getAllLoadedAssetBundles()) {
        if (bundle->name() == key) return bundle;
    }
    return nullptr;
}

void AssetBundle::unloadAllAssetBundles(bool unloadAllLoadedObjects) {
    // Walks a copy because unload() erases from the live list. The handle is tested again in case
    // an earlier unload has destroyed its bundle.
    for (const Ref<AssetBundle>& bundle : getAllLoadedAssetBundles()) {
        if (bundle) bundle->unload(unloadAllLoadedObjects);
    }
}

std::vector<std::string> AssetBundle::getAssetNames() const {
    std::vector<std::string> names;
    for (const AssetEntry& asset : archive_->index().assets())
        names.push_back(asset.name);
    return names;
}

std::optional<AssetType> AssetBundle::typeOf(const std::string& assetName) const {
    const AssetEntry* asset = archive_->index().find(assetName);
    return asset ? std::optional<AssetType>(asset->type) : std::nullopt;
}

// The pointers lead into the archive's index, so they hold only as long as the archive does.
std::vector<const AssetEntry*> AssetBundle::entriesOf(AssetType type) const {
    std::vector<const AssetEntry*> entries;
    for (const AssetEntry& asset : archive_->index().assets()) {
        if (asset.type == type) entries.push_back(&asset);
    }
    return entries;
}

// Gives null both for an asset that was never loaded and for one destroyed since, so a destroyed
// asset is decoded and built afresh on its next load.
Ref<Object> AssetBundle::cached(const std::string& name) const {
    auto it = loaded_.find(name);
    return it != loaded_.end() ? it->second : Ref<Object>();
}

// Puts textures ahead of everything else and adds those that wanted sprites need. If sprite S uses
// texture T, a request for {S, T} gives {T, S}, with T listed once. Materials add nothing here;
// findTexture() loads their textures while the material is built.
std::vector<const AssetEntry*> AssetBundle::decodeList(
    const std::vector<const AssetEntry*>& wanted) const {
    std::vector<const AssetEntry*> textures, others;
    auto addTexture = [&](const AssetEntry* texture) {
        // Skips a texture name the index does not know, an entry of another type, a texture
        // already loaded and one already listed.
        if (texture && texture->type == AssetType::Texture && !cached(texture->name) &&
            std::find(textures.begin(), textures.end(), texture) == textures.end()) {
            textures.push_back(texture);
        }
    };
    // Names are taken whole: content names assets "leaf@name", and a sprite's
    // texture is always a plain name in its own bundle.
    for (const AssetEntry* asset : wanted) {
        if (cached(asset->name)) continue;
        if (asset->type == AssetType::Texture) {
            addTexture(asset);
            continue;
        }
        if (asset->type == AssetType::Sprite)
            addTexture(archive_->index().find(asset->meta.value("texture", std::string())));
        others.push_back(asset);
    }
    textures.insert(textures.end(), others.begin(), others.end());
    return textures;
}

// The result has one slot per wanted entry, in the same order, whether the asset was cached or is
// new. A slot is null where loading failed.
std::vector<Ref<Object>> AssetBundle::loadEntries(const std::vector<const AssetEntry*>& wanted) {
    const auto entries = decodeList(wanted);
    std::vector<DecodedAsset> decoded;
    for (const AssetEntry* asset : entries)
        decoded.push_back(AssetDecoder::decode(*archive_, *asset));
    materializeAll(entries, std::move(decoded));
    std::vector<Ref<Object>> result;
    for (const AssetEntry* asset : wanted)
        result.push_back(cached(asset->name));
    return result;
}

Ref<Object> AssetBundle::loadAsset(const std::string& name, AssetType type) {
    const AssetEntry* asset = archive_->index().find(name);
    if (!asset || asset->type != type) return nullptr;
    // One entry was asked for, so the result has exactly one slot and front() is valid even when
    // the load failed.
    return loadEntries({asset}).front();
}

std::vector<Ref<Object>> AssetBundle::loadAllAssets(AssetType type) {
    std::vector<Ref<Object>> all = loadEntries(entriesOf(type));
    all.erase(std::remove(all.begin(), all.end(), nullptr), all.end());
    return all;
}

// An unknown name or a wrong type leaves the wanted list empty, while a failed decode leaves one
// null slot. The request's asset() is null in both cases.
std::shared_ptr<AssetBundleRequest> AssetBundle::loadAssetAsync(const std::string& name,
                                                                AssetType type) {
    const AssetEntry* asset = archive_->index().find(name);
    std::vector<const AssetEntry*> wanted;
    if (asset && asset->type == type) wanted.push_back(asset);
    return loadEntriesAsync(std::move(wanted), true);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::loadAllAssetsAsync(AssetType type) {
    return loadEntriesAsync(entriesOf(type), false);
}

std::shared_ptr<AssetBundleRequest> AssetBundle::loadEntriesAsync(
    std::vector<const AssetEntry*> wanted, bool keepEmpty) {
    auto request = std::make_shared<AssetBundleRequest>();
    AssetSystem* system = AssetSystem::currentOrNull();
    if (!system) {
        log::error("AssetBundle '{}': cannot load assets: no asset system is running", name());
        request->finish({});
        return request;
    }
    // Entries are addressed by name across the hand-over: the archive outlives
    // this call through the shared pointer, the bundle object may not.
    auto archive = archive_;
    // The list is worked out before the hand-over because it reads loaded_, which the background
    // step must not touch.
    auto entries = std::make_shared<std::vector<const AssetEntry*>>(decodeList(wanted));
    auto decoded = std::make_shared<std::vector<DecodedAsset>>();
    Ref<AssetBundle> self(this);
    // Both closures capture the archive, since the entry pointers lead into its index and are
    // still read in the completion step.
    system->background(
        [archive, entries, decoded] {
            for (const AssetEntry* asset : *entries)
                decoded->push_back(AssetDecoder::decode(*archive, *asset));
        },
        [self, request, entries, decoded, wanted = std::move(wanted), keepEmpty, archive] {
            std::vector<Ref<Object>> result;
            // If the bundle was destroyed in the meantime the result stays empty, but the request
            // is still finished so that nobody waits on it forever.
            if (self) {
                self->materializeAll(*entries, std::move(*decoded));
                for (const AssetEntry* asset : wanted)
                    result.push_back(self->cached(asset->name));
            }
            if (!keepEmpty)
                result.erase(std::remove(result.begin(), result.end(), nullptr), result.end());
            request->finish(std::move(result));
        });
    return request;
}

// The two lists run in parallel: decoded[i] belongs to entries[i], so they must have equal length.
// A failing entry is logged and skipped, and the rest still load.
void AssetBundle::materializeAll(const std::vector<const AssetEntry*>& entries,
                                 std::vector<DecodedAsset> decoded) {
    for (size_t i = 0; i < entries.size(); ++i) {
        const AssetEntry& asset = *entries[i];
        if (cached(asset.name)) continue;  // a synchronous load got there first
        if (!decoded[i].error.empty()) {
            log::error("AssetBundle '{}': asset '{}' does not decode: {}", name(), asset.name,
                       decoded[i].error);
            continue;
        }
        try {
            Ref<Object> object = materialize(asset, std::move(decoded[i]));
            // Only a built object is stored, so a failed asset is tried again on the next load. No
            // iterator into loaded_ may be held across materialize(), because a material can load
            // textures into the same map.
            if (object) loaded_[asset.name] = object;
        } catch (const std::exception& e) {  // a field of the wrong JSON type
            log::error("AssetBundle '{}': asset '{}' is malformed: {}", name(), asset.name,
                       e.what());
        }
    }
}

// The payload must be of the kind the entry's type calls for. std::get throws on a mismatch, and
// materializeAll() catches that and logs it.
Ref<Object> AssetBundle::materialize(const AssetEntry& asset, DecodedAsset decoded) {
    AssetStore& store = AssetStore::instance();
    auto& payload = decoded.payload;
    switch (asset.type) {
        case AssetType::Texture:
            return store.adopt(
                std::make_unique<Texture>(std::get<Image>(std::move(payload)), asset.name));
        case AssetType::SoundClip:
            return store.adopt(
                std::make_unique<SoundClip>(std::get<Sound>(std::move(payload)), asset.name));
        case AssetType::TextFile:
            return store.adopt(std::make_unique<TextFile>(
                std::get<std::vector<uint8_t>>(std::move(payload)), asset.name));
        case AssetType::Manifest:
            return store.adopt(std::make_unique<BundleManifest>(
                std::get<ManifestTable>(std::move(payload)), asset.name));
        case AssetType::Sprite:
            return makeSprite(asset);
        case AssetType::Material:
            return makeMaterial(asset, std::get<json>(payload));
        case AssetType::ObjectTemplate:
            return makeTemplate(asset, std::get<json>(payload));
    }
    return nullptr;
}

Ref<Object> AssetBundle::makeSprite(const AssetEntry& asset) {
    const std::string textureName = asset.meta.value("texture", std::string());
    // Looks only at what is loaded and starts no load itself, which is why decodeList() puts the
    // texture first.
    Ref<Texture> texture = cached(textureName).as<Texture>();
    if (!texture) {
        log::error("AssetBundle '{}': sprite '{}' has no texture: '{}' did not load", name(),
                   asset.name, textureName);
        return nullptr;
    }
    // A missing rect becomes all zeros, and its zero width then fails the check below, so a sprite
    // must state its rect.
    const glm::vec4 rect = vec4Of(asset.meta.value("rect", json()), glm::vec4(0.0f));
    // The rect is x, y, width, height and may touch the texture's edge. On a 64 pixel wide
    // texture, x 10 with width 54 ends at 64 and passes; x 11 ends at 65 and is refused.
    if (rect.x < 0 || rect.y < 0 || rect.z <= 0 || rect.w <= 0 ||
        rect.x + rect.z > static_cast<float>(texture->width()) ||
        rect.y + rect.w > static_cast<float>(texture->height())) {
        log::error("AssetBundle '{}': sprite '{}' lies outside its texture '{}'", name(),
                   asset.name, textureName);
        return nullptr;
    }
    // The pivot defaults to the centre, and only its first two components are used.
    const glm::vec4 pivot = vec4Of(asset.meta.value("pivot", json()), glm::vec4(0.5f));
    return Sprite::create(texture, rect, glm::vec2(pivot.x, pivot.y), asset.name);
}

// A texture of this bundle by name, or of another loaded bundle by "bundle@name".
Ref<Texture> AssetBundle::findTexture(const std::string& address) {
    // Splits at the last '@', so "ui@icons@logo" means asset "logo" in bundle "ui@icons". Without
    // an '@' the whole address is the asset name.
    const size_t at = address.rfind('@');
    const std::string bundleName =
        at == std::string::npos ? name() : toLower(address.substr(0, at));
    const std::string assetName = address.substr(at == std::string::npos ? 0 : at + 1);
    if (bundleName == name()) return loadAsset(assetName, AssetType::Texture).as<Texture>();
    // Another bundle has to be loaded already; it is not opened from here. The texture itself is
    // loaded from it on demand, decoding within this call.
    Ref<AssetBundle> other = findLoaded(bundleName);
    return other ? other->loadAsset(assetName, AssetType::Texture).as<Texture>() : nullptr;
}

Ref<Object> AssetBundle::makeMaterial(const AssetEntry& asset, const json& doc) {
    // Read what can throw first, so a malformed document leaves no material behind.
    const std::string shader = doc.value("shader", std::string());
    // value() uses the default only when the key is absent; a value of the wrong type throws, and
    // materializeAll() logs it.
    const int queue = doc.value("drawOrder", Material::kDefaultRenderQueue);
    Ref<Material> material = Material::create(shader, asset.name);
    material->setDrawOrder(queue);
    // Missing colour components count as 1, so [1, 0, 0] becomes (1, 0, 0, 1). Missing vector
    // components below count as 0.
    if (doc.contains("color")) material->setColor(vec4Of(doc["color"], glm::vec4(1.0f)));
    for (const auto& [key, value] : objectAt(doc, "colors").items()) {
        material->setColor(key, vec4Of(value, glm::vec4(1.0f)));
    }
    for (const auto& [key, value] : objectAt(doc, "vectors").items()) {
        material->setVector(key, vec4Of(value, glm::vec4(0.0f)));
    }
    for (const auto& [key, value] : objectAt(doc, "floats").items()) {
        if (value.is_number()) material->setFloat(key, value.get<float>());
    }
    for (const auto& [key, value] : objectAt(doc, "textures").items()) {
        if (!value.is_string()) continue;
        Ref<Texture> texture = findTexture(value.get<std::string>());
        if (!texture) {
            log::warning("AssetBundle '{}': material '{}' texture {}: '{}' is not loaded", name(),
                         asset.name, key, value.get<std::string>());
        }
        // Runs for a null texture too, so a failed lookup costs a warning but not the material.
        material->setTexture(key, texture);
    }
    return material;
}

Ref<Object> AssetBundle::makeTemplate(const AssetEntry& asset, const json& doc) {
    try {
        // The document is parsed before the store adopts anything, so a bad one leaves no object
        // behind.
        auto object = std::make_unique<ObjectTemplate>(SceneDocument::fromJson(doc), asset.name);
        return AssetStore::instance().adopt(std::move(object));
    } catch (const std::exception& e) {
        log::error("AssetBundle '{}': template '{}' is not a valid document: {}", name(),
                   asset.name, e.what());
        return nullptr;
    }
}

void AssetBundle::unload(bool unloadAllLoadedObjects) {
    if (unloadAllLoadedObjects) {
        // The map is moved out first, so nothing that runs during a destroy can change it while it
        // is being walked. Only assets loaded from this bundle are in it, so textures a material
        // took from another bundle stay.
        auto loaded = std::move(loaded_);
        for (auto& [assetName, object] : loaded) {
            if (object) AssetStore::instance().destroy(*object);
        }
    }
    // Must stay last: the store owns this bundle and frees it here, so no member may be used
    // afterwards.
    AssetStore::instance().destroy(*this);
}

// Clearing loaded_ drops handles, not assets, which stay in the store. The base teardown comes
// last because it can free this object.
void AssetBundle::teardown() {
    auto& bundles = loadedBundles();
    bundles.erase(std::remove(bundles.begin(), bundles.end(), Ref<AssetBundle>(this)),
                  bundles.end());
    loaded_.clear();
    Asset::teardown();
}

}  // namespace engine
