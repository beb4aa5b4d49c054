/*
 * Loads object templates by address through the ResourceManager and sets the draw order and alpha
 * of sprites. loadTemplate() splits the address into bundle and asset and turns the answer into a
 * call of either onLoaded or onFailed. loadShared() builds on it for addresses that many objects
 * ask for, using the manager's record of failures to skip known ones and to warn once.
 */
#include "traffic/TrafficAssets.h"

#include <exception>

#include "core/startup/Services.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Log.h"
#include "engine/scene/SceneObject.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"

namespace city {

namespace {

// Why an answer holds no object template; empty when it does.
std::string missingTemplate(const LoadedObjects* objects) {
    if (!objects) return "its bundle did not load";
    // Only the first object of the answer is looked at, and the callback in loadTemplate() relies
    // on this check before it uses that object.
    if (objects->empty() || !objects->front().as<engine::ObjectTemplate>())
        return "its bundle has no object template of that name";
    return {};
}

}  // namespace

// True means only that the request was handed to the manager. A failure found in the answer later
// goes to onFailed, if there is one.
bool TrafficAssets::loadTemplate(const std::string& address, TemplateCallback onLoaded,
                                 FailureCallback onFailed) {
    // Ends a request that could not be made: the reason goes to onFailed or, without one, to the
    // log. It captures by reference and so is used only during this call.
    auto refuse = [&](const std::string& reason) {
        if (onFailed)
            onFailed(reason);
        else
            engine::log::warning("Cannot load {}: {}", address, reason);
        return false;
    };
    auto* resources = Services::get<ResourceManager>();
    if (!resources) return refuse("there is no ResourceManager");
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(address, bundle, asset);
    try {
        resources->LoadPrefab(bundle, asset,
                              [onLoaded = std::move(onLoaded), onFailed](
                                  engine::Ref<engine::AssetBundle>, const LoadedObjects* objects,
                                  const std::string&) {
                                  const std::string missing = missingTemplate(objects);
                                  if (missing.empty())
                                      onLoaded(*objects->front().as<engine::ObjectTemplate>());
                                  else if (onFailed)
                                      onFailed(missing);
                              });
    } catch (const std::exception& error) {
        return refuse(error.what());
    }
    return true;
}

void TrafficAssets::loadShared(const std::string& address, const std::string& what,
                               const std::string& without, TemplateCallback onLoaded) {
    auto* resources = Services::get<ResourceManager>();
    // A known failure ends here, without a load, a warning or a call of onLoaded.
    if (resources && resources->failedTemplates().failed(address)) return;
    // The failure is kept by the manager that answered it: a new one asks again.
    engine::Ref<ResourceManager> answering(resources);
    loadTemplate(address, std::move(onLoaded),
                 [address, what, without, answering](const std::string& reason) {
                     // Several requests for one address can be under way before the first fails,
                     // so the check above is not enough. If three of them fail, record() is true
                     // for the first and the other two stay silent. Without a manager there is no
                     // record, and each failure is logged.
                     const bool first = !answering || answering->failedTemplates().record(address);
                     if (first)
                         engine::log::warning("{} {} cannot be loaded ({}); {}", what, address,
                                              reason, without);
                 });
}

// Only the object's own sprite is changed, not those of its children; an object without a sprite
// is left as it is.
void TrafficAssets::setRenderQueue(engine::SceneObject& object, int queue) {
    if (auto* sprite = object.getComponent<engine::SpriteDrawable>())
        sprite->material()->setDrawOrder(queue);
}

void TrafficAssets::setAlpha(engine::SceneObject& object, float alpha) {
    if (auto* sprite = object.getComponent<engine::SpriteDrawable>()) {
        // The colour is read back first so that only its alpha changes.
        glm::vec4 color = sprite->material()->color();
        color.a = alpha;
        sprite->material()->setColor(color);
    }
}

}  // namespace city
