/*
 * Carries finished loads from a worker thread to the main thread and turns bundle@asset addresses
 * into assets. A job given to background runs on the worker and then queues its completion under
 * the mutex, stamped with the frame of the request. drain runs in EarlyUpdate and calls the
 * completions whose frame has passed; nextFrame uses the same queue without the worker. Systems
 * nest through previous_, so they have to be destroyed in reverse order of creation.
 */
#include "engine/assets/AssetSystem.h"

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Material.h"
#include "engine/assets/SoundClip.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextFile.h"
#include "engine/assets/Texture.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/TypeRegistry.h"

#include <optional>

namespace engine {
namespace {

AssetSystem* current = nullptr;

// Type names as documents and scripts write them.
std::optional<AssetType> typeFromName(std::string_view name) {
    // The match is exact and case-sensitive; SceneObject and ObjectTemplate both lead to the same
    // type.
    static const std::pair<std::string_view, AssetType> kTypes[] = {
        {"Texture", AssetType::Texture},
        {"Sprite", AssetType::Sprite},
        {"SoundClip", AssetType::SoundClip},
        {"TextFile", AssetType::TextFile},
        {"Material", AssetType::Material},
        {"SceneObject", AssetType::ObjectTemplate},
        {"ObjectTemplate", AssetType::ObjectTemplate},
        {"BundleManifest", AssetType::Manifest},
    };
    for (const auto& [typeName, type] : kTypes) {
        if (typeName == name) return type;
    }
    return std::nullopt;
}

}  // namespace

void registerAssetTypes() {
    // Every asset system asks; each type is registered once.
    static bool registered = false;
    if (registered) return;
    registered = true;
    TypeRegistry& registry = TypeRegistry::instance();
    registry.add<Texture>("Texture", "Object");
    registry.add<Sprite>("Sprite", "Object");
    registry.add<SoundClip>("SoundClip", "Object");
    registry.add<TextFile>("TextFile", "Object");
    registry.add<Material>("Material", "Object");
    registry.add<BundleManifest>("BundleManifest", "Object");
    registry.add<AssetBundle>("AssetBundle", "Object");
}

AssetSystem::AssetSystem(Runtime& runtime) : runtime_(runtime), previous_(current) {
    registerAssetTypes();
    system_ = runtime_.loop().addSystem(Stage::EarlyUpdate, [this] { drain(); });
    runtime_.setAssetResolver(&AssetSystem::resolve);
    current = this;
}

AssetSystem::~AssetSystem() {
    current = previous_;
    // The loop's callback captured this object, so it has to be removed before the object goes.
    runtime_.loop().removeSystem(system_);
    runtime_.setAssetResolver(nullptr);
    AssetBundle::unloadAllAssetBundles(true);
    AssetStore::instance().clear();
}

AssetSystem* AssetSystem::currentOrNull() {
    return current;
}

void AssetSystem::background(std::function<void()> work, std::function<void()> done) {
    // Read on the calling thread, not when the work ends: a load requested in frame 10 that
    // finishes within it waits for frame 11, while one that finishes later is due at the next
    // drain.
    const long long frame = runtime_.frameTime().frame();
    // The closure is mutable so that done is really moved out; in a const one std::move would copy
    // it.
    worker_.post([this, frame, work = std::move(work), done = std::move(done)]() mutable {
        work();
        deliver(frame, std::move(done));
    });
}

std::size_t AssetSystem::pending() {
    // The worker is asked before the queue, so a job that delivers in between is counted twice at
    // worst; the other order could miss it in both counts.
    const std::size_t running = worker_.unfinished();
    std::lock_guard lock(mutex_);
    return running + deliveries_.size();
}

void AssetSystem::nextFrame(std::function<void()> done) {
    deliver(runtime_.frameTime().frame(), std::move(done));
}

void AssetSystem::deliver(long long requestFrame, std::function<void()> done) {
    std::lock_guard lock(mutex_);
    deliveries_.push_back({requestFrame, std::move(done)});
}

void AssetSystem::drain() {
    const long long frame = runtime_.frameTime().frame();
    // Due completions are moved out under the lock and called after its release, because one that
    // calls nextFrame would otherwise lock a mutex its thread already holds.
    std::vector<Delivery> due;
    {
        std::lock_guard lock(mutex_);
        // Stable, so completions due together run in the order they were queued: in frame 7,
        // stamps 6, 7, 5 give 6, 5 to run and 7 to keep.
        auto ready =
            std::stable_partition(deliveries_.begin(), deliveries_.end(),
                                  [frame](const Delivery& d) { return d.requestFrame < frame; });
        due.assign(std::make_move_iterator(deliveries_.begin()), std::make_move_iterator(ready));
        deliveries_.erase(deliveries_.begin(), ready);
    }
    // Completions may start new loads; those land in deliveries_ for a later frame.
    for (Delivery& delivery : due)
        delivery.done();
}

Ref<Object> AssetSystem::resolve(std::string_view address, std::string_view type) {
    const std::string text(address);
    // The last @ splits the address, so a bundle name may hold one itself: a@b@icon means asset
    // icon in bundle a@b.
    const size_t at = text.rfind('@');
    if (at == std::string::npos || at == 0) {
        log::warning("AssetSystem: '{}' is not a bundle@asset address", text);
        return nullptr;
    }
    Ref<AssetBundle> bundle = AssetBundle::findLoaded(text.substr(0, at));
    if (!bundle) {
        log::warning("AssetSystem: bundle of '{}' is not loaded", text);
        return nullptr;
    }
    const std::string assetName = text.substr(at + 1);
    std::optional<AssetType> assetType = typeFromName(type);
    // A type name that is not in kTypes gets here just as an empty one does.
    if (!assetType) assetType = bundle->typeOf(assetName);  // any type: the bundle's entry decides
    if (!assetType) return nullptr;
    return bundle->loadAsset(assetName, *assetType);
}

}  // namespace engine
