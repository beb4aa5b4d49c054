/*
 * Static bridge functions for scripts: manager lookup by service name, component access by class
 * name, checked byte copying, callback calls and sprite prefab loading. The manager getters share
 * one lookup and differ only in the name they pass. Component functions take the class name as
 * text, and GetType tells whether the registry knows it. LoadSpriteModel is the one path that
 * finishes in a callback: it parses the URI, asks the ResourceManager for the prefab, and places
 * an instance before handing it over.
 */
#include "script/LuaHelper.h"

#include <memory>
#include <stdexcept>

#include "core/startup/Manager.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/TypeRegistry.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"

namespace city {

Manager* LuaHelper::manager(const char* name) {
    // The cast gives null for a service that is not a Manager, so callers must be ready for null.
    return dynamic_cast<Manager*>(Services::find(name));
}

const engine::TypeInfo* LuaHelper::GetType(const std::string& classname) {
    return engine::TypeRegistry::instance().find(classname);
}

Manager* LuaHelper::GetPanelManager() {
    return manager(ManagerName::Panel);
}
Manager* LuaHelper::GetResManager() {
    return manager(ManagerName::Resource);
}
Manager* LuaHelper::GetNetManager() {
    return manager(ManagerName::Network);
}
Manager* LuaHelper::GetSoundManager() {
    return manager(ManagerName::Sound);
}
Manager* LuaHelper::GetGameManager() {
    return manager(ManagerName::Game);
}
Manager* LuaHelper::GetSDKManager() {
    return manager(ManagerName::SDK);
}
Manager* LuaHelper::GetGoogleTranslationManager() {
    return manager(ManagerName::GoogleTranslation);
}
Manager* LuaHelper::GetLuaManager() {
    return manager(ManagerName::Lua);
}
Manager* LuaHelper::GetObjectPoolManager() {
    return manager(ManagerName::ObjectPool);
}
Manager* LuaHelper::GetTimerManager() {
    return manager(ManagerName::Timer);
}

engine::Component* LuaHelper::GetComponent(engine::SceneObject* obj, const std::string& classname) {
    return obj ? obj->getComponent(std::string_view(classname)) : nullptr;
}

engine::Component* LuaHelper::GetComponentInChildren(engine::SceneObject* obj,
                                                     const std::string& classname) {
    // An unknown class name ends here with null, before the object is searched.
    if (!obj || !GetType(classname)) return nullptr;
    return obj->findComponent(std::string_view(classname));
}

engine::Component* LuaHelper::AddComponent(engine::SceneObject* obj, const std::string& classname) {
    // The null object is tested first, so the exception for an unknown class arises only when
    // there is an object to add to. A misspelt name thus fails loudly here, while the two getters
    // above just return null.
    if (!obj) return nullptr;
    if (!GetType(classname)) throw std::invalid_argument("no component class named " + classname);
    return obj->addComponent(std::string_view(classname));
}

void LuaHelper::ArrayCopy(const Bytes& src, int64_t srcIndex, Bytes& dst, int64_t dstIndex,
                          int64_t len) {
    // The end may equal the size: with 8 bytes, start 6 and len 2 pass (8 <= 8), while len 3 gives
    // 9 and fails. A len of zero is accepted even at the very end.
    const auto fits = [len](const Bytes& bytes, int64_t start) {
        return start >= 0 && len >= 0 && start + len <= static_cast<int64_t>(bytes.size());
    };
    // Both ranges are checked before the first byte is written, so dst is unchanged when this
    // throws.
    if (!fits(src, srcIndex) || !fits(dst, dstIndex))
        throw std::out_of_range("ArrayCopy: range outside the arrays");
    std::copy_n(src.begin() + srcIndex, len, dst.begin() + dstIndex);
}

void LuaHelper::OnCallLuaFunc(const Bytes& bytes, const engine::lua::LuaFunction& func) {
    if (func.valid()) func.call(bytes);
    // The length is logged whether or not there was a valid function to call.
    engine::log::warning("OnCallLuaFunc length:>>{}", bytes.size());
}

void LuaHelper::OnJsonCallFunc(const std::string& text, const engine::lua::LuaFunction& func) {
    engine::log::warning("OnJsonCallback data:>>{} lenght:>>{}", text, text.size());
    if (func.valid()) func.call(text);
}

void LuaHelper::LoadSpriteModel(
    const std::string& uri, float x, float y,
    std::function<void(engine::SceneObject*, const std::string&)> func) {
    auto* resources = Services::get<ResourceManager>();
    // A missing manager is reported by exception to the caller, unlike a failed load, which
    // reaches func as a null object.
    if (!resources) throw std::runtime_error("no ResourceManager to load " + uri);
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(uri, bundle, asset);
    // Held as a handle because the load may finish after the manager is gone; the callback tests
    // it before use.
    engine::Ref<ResourceManager> owner(resources);
    resources->LoadPrefab(
        bundle, asset,
        [owner, bundle, uri, x, y, func = std::move(func)](
            engine::Ref<engine::AssetBundle>, const LoadedObjects* objects, const std::string&) {
            engine::ObjectTemplate* prefab = nullptr;
            // Only the first loaded object counts, and it must be an ObjectTemplate. A null or
            // empty list and an object of another type all end as func(nullptr, uri).
            if (objects && !objects->empty())
                prefab = dynamic_cast<engine::ObjectTemplate*>(objects->front().get());
            if (!prefab) {
                if (func) func(nullptr, uri);
                return;
            }
            engine::SceneObject* instance = prefab->instantiate();
            instance->placement().setPosition(glm::vec3(x, y, 0.0f));
            // The handle is taken before the unload and read after it, so func gets the object
            // through the handle and not through the raw pointer.
            engine::Ref<engine::SceneObject> alive(instance);
            if (owner) owner->UnloadAssetBundle(bundle, false);
            if (func) func(alive.get(), uri);
        });
}

void LuaHelper::LoadSpriteModel(const std::string& uri, float x, float y,
                                std::function<void(engine::SceneObject*)> func) {
    // The wrapping lambda takes two parameters, so overload resolution picks the version above and
    // this one does not call itself. On failure func receives null.
    LoadSpriteModel(uri, x, y,
                    [func = std::move(func)](engine::SceneObject* instance, const std::string&) {
                        if (func) func(instance);
                    });
}

}  // namespace city
