/*
 * Loads panel prefabs from bundles and places them under the GUI camera. CreatePanel only requests
 * the load; the panel is made in the callback, which checks again what may have changed by then.
 * The object's name is the only record of an open panel: CreatePanel sets it, and existing and
 * ClosePanel search by it.
 */
#include "script/PanelManager.h"

#include <memory>
#include <stdexcept>

#include "core/config/AppConst.h"
#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"
#include "script/LuaBehaviour.h"

namespace city {

// The handle is filled on first success and looked up again when the camera's placement has been
// destroyed.
engine::Placement* PanelManager::parent() {
    if (!parent_) {
        if (engine::SceneObject* camera = engine::SceneObject::findByTag(kParentTag))
            parent_ = engine::Ref<engine::Placement>(camera->placement());
    }
    return parent_.get();
}

// Null also when there is no parent to search under, so it does not prove that the panel was never
// made.
engine::SceneObject* PanelManager::existing(const std::string& assetName) {
    engine::Placement* root = parent();
    if (!root) return nullptr;
    engine::Placement* child = root->find(assetName);
    return child ? &child->sceneObject() : nullptr;
}

// func runs only for a panel made by this request, not when one exists already or the load yields
// no usable prefab.
void PanelManager::CreatePanel(const std::string& name,
                               std::function<void(engine::SceneObject*)> func) {
    // For "Shop" the asset is "ShopPanel" and the bundle "shop" followed by AppConst::ExtName.
    const std::string assetName = name + "Panel";
    const std::string bundle = BundleUri::toLower(name) + AppConst::ExtName;
    if (existing(assetName)) return;
    auto* resources = Services::get<ResourceManager>();
    if (!resources) throw std::runtime_error("no ResourceManager to load " + assetName);
    // The load may outlast this manager, so the callback tests a handle before it touches any
    // member.
    engine::Ref<PanelManager> self(this);
    resources->LoadPrefab(
        bundle, assetName,
        [self, name, bundle, assetName, func = std::move(func)](
            engine::Ref<engine::AssetBundle>, const LoadedObjects* objects, const std::string&) {
            if (!self || !objects || objects->empty()) return;
            auto* prefab = dynamic_cast<engine::ObjectTemplate*>(objects->front().get());
            if (!prefab) return;
            // Two requests in one frame both pass the first check; the later
            // one gives its bundle reference back instead of a second panel.
            if (self->existing(assetName)) {
                auto* resources = Services::get<ResourceManager>();
                if (resources) resources->UnloadAssetBundle(bundle, false);
                return;
            }
            engine::Placement* root = self->parent();
            engine::SceneObject* panel = prefab->instantiate(root);
            // Must be exactly assetName, or existing would miss the panel and a second could be
            // made.
            panel->setName(assetName);
            panel->setLayer(0);
            panel->placement().setLocalScale(glm::vec3(1.0f));
            panel->placement().setLocalPosition(glm::vec3(0.0f));
            // Added before func runs, so func already finds the behaviour on the panel.
            panel->addComponent<LuaBehaviour>();
            if (func) func(panel);
            engine::log::warning("CreatePanel::>> {} {}", name, prefab->name());
        });
}

void PanelManager::ClosePanel(const std::string& name) {
    if (engine::SceneObject* panel = existing(name + "Panel")) engine::destroy(*panel);
}

}  // namespace city
