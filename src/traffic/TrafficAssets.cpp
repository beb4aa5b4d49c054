#include "traffic/TrafficAssets.h"

#include <exception>

#include "core/startup/Services.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Log.h"
#include "engine/scene/SceneObject.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"

namespace city {

bool TrafficAssets::loadTemplate(const std::string& address, TemplateCallback onLoaded) {
    auto* resources = Services::get<ResourceManager>();
    if (!resources) {
        engine::log::warning("No ResourceManager to load {}", address);
        return false;
    }
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(address, bundle, asset);
    try {
        resources->LoadPrefab(
            bundle, asset,
            [onLoaded = std::move(onLoaded)](engine::Ref<engine::AssetBundle>,
                                             const LoadedObjects* objects, const std::string&) {
                if (!objects || objects->empty()) return;
                const auto first = objects->front().as<engine::ObjectTemplate>();
                if (first) onLoaded(*first);
            });
    } catch (const std::exception& error) {
        engine::log::warning("Cannot load {}: {}", address, error.what());
        return false;
    }
    return true;
}

void TrafficAssets::setRenderQueue(engine::SceneObject& object, int queue) {
    if (auto* sprite = object.getComponent<engine::SpriteDrawable>())
        sprite->material()->setDrawOrder(queue);
}

void TrafficAssets::setAlpha(engine::SceneObject& object, float alpha) {
    if (auto* sprite = object.getComponent<engine::SpriteDrawable>()) {
        glm::vec4 color = sprite->material()->color();
        color.a = alpha;
        sprite->material()->setColor(color);
    }
}

}  // namespace city
