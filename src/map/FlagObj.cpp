/*
 * Loads the images of a flag and puts them on its drawables when they arrive. The cloth gets a
 * finished material, while the pole gets a sprite picked from the loaded objects by chooseSprite.
 * Both requests activate the pole's object without waiting for the load.
 */
#include "map/FlagObj.h"

#include "engine/assets/Sprite.h"
#include "engine/scene/SceneObject.h"
#include "map/MapResources.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"

namespace city {
namespace {

engine::Ref<engine::Sprite> chooseSprite(const LoadedObjects* objects, const std::string& asset) {
    if (!objects) return {};
    // A lone object is taken whatever its name; among several, the sprite's lower-cased name must
    // equal asset, which is compared as given.
    if (objects->size() == 1) return objects->front().as<engine::Sprite>();
    for (const engine::Ref<engine::Object>& object : *objects) {
        engine::Ref<engine::Sprite> sprite = object.as<engine::Sprite>();
        if (sprite && BundleUri::toLower(sprite->name()) == asset) return sprite;
    }
    return {};
}

}  // namespace

void FlagObj::SetFlag(const std::string& url) {
    if (!srr || !mat) return;
    if (ResourceManager* resources = mapResources()) {
        engine::Ref<engine::SkinnedMeshDrawable> cloth = srr;
        resources->LoadMaterial(url, *mat, [cloth](engine::Ref<engine::Material> material) {
            if (cloth && material) cloth->setMaterial(material);
        });
    }
    if (sr) sr->sceneObject().setActive(true);
}

void FlagObj::SetFlagPole(const std::string& url) {
    if (!sr) return;
    sr->sceneObject().setActive(true);
    poleUrl = url;
    ResourceManager* resources = mapResources();
    if (!resources) return;
    const BundleAssetName name = BundleUri::ParseBundleAssetURI(url);
    engine::Ref<FlagObj> self(this);
    resources->LoadAsset(
        engine::AssetType::Sprite, name.bundle, {name.asset}, url,
        [self, url, asset = name.asset](engine::Ref<engine::AssetBundle>,
                                        const LoadedObjects* objects, const std::string&) {
            // After requests for A and then B, poleUrl holds B, so a late answer for A is dropped
            // here instead of replacing B's sprite.
            if (!self || self->poleUrl != url || !self->sr) return;
            self->sr->sprite = chooseSprite(objects, asset);
        },
        true);
}

}  // namespace city
