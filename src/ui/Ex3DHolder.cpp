/*
 * Loads a model, places it and hangs it in the holder graph. SetModel loads through a callback and
 * ends in loaded(), while SetModelFromResource gets its object directly; both pass it to show(),
 * which replaces the current model. construct() has to run first, since without holder_ a model is
 * made but not attached to the UI. model_ is the state shared by the accessors, which do nothing
 * or return neutral values while it is empty.
 */
#include "ui/Ex3DHolder.h"

#include "core/startup/Services.h"
#include "engine/gui/Graph.h"
#include "engine/gui/ObjectHolder.h"
#include "engine/gui/Stage.h"
#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "map/BuildingItem.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"

namespace city {

using engine::Ref;
using engine::SceneObject;

namespace {

ResourceManager* resources() {
    return Services::get<ResourceManager>();
}

}  // namespace

void Ex3DHolder::construct() {
    // A missing child, or one that is not a graph, leaves holder_ empty, and later code checks for
    // that.
    holder_ = Ref<engine::gui::Graph>(dynamic_cast<engine::gui::Graph*>(childByName(kHolderChild)));
}

engine::gui::Graph* Ex3DHolder::holder() const {
    return holder_.get();
}

glm::vec3 Ex3DHolder::ModelPosition() const {
    return model_ ? model_->placement().localPosition() : glm::vec3(0.0f);
}
void Ex3DHolder::setModelPosition(glm::vec3 position) {
    if (model_) model_->placement().setLocalPosition(position);
}
// Without a model the scale is 1, not 0, matching an unscaled object.
glm::vec3 Ex3DHolder::ModelScale() const {
    return model_ ? model_->placement().localScale() : glm::vec3(1.0f);
}
void Ex3DHolder::setModelScale(glm::vec3 scale) {
    if (model_) model_->placement().setLocalScale(scale);
}
glm::vec3 Ex3DHolder::ModelEulerAngles() const {
    return model_ ? model_->placement().localAngles() : glm::vec3(0.0f);
}
void Ex3DHolder::setModelEulerAngles(glm::vec3 degrees) {
    if (model_) model_->placement().setLocalAngles(degrees);
}

SceneObject* Ex3DHolder::show(const engine::Object& original, glm::vec3 scale,
                              glm::vec3 eulerAngles) {
    // The old model goes before the new one is made, so when nothing can be made the holder ends
    // up empty.
    if (model_) engine::destroyNow(*model_);
    model_ = nullptr;
    SceneObject* made = nullptr;
    if (auto* objectTemplate = dynamic_cast<const engine::ObjectTemplate*>(&original))
        made = objectTemplate->instantiate();
    else if (auto* live = dynamic_cast<const SceneObject*>(&original))
        made = &engine::instantiate(*live);
    if (!made) return nullptr;
    model_ = Ref<SceneObject>(made);

    auto& placement = made->placement();
    // Puts the model at the group's pivot, with y negated because UI y grows downwards. A 200 by
    // 300 group with pivot (0.5, 1) gives (100, -300, 1000).
    placement.setLocalPosition({size().x * pivot().x, -(size().y * pivot().y), kModelZ});
    engine::gui::Stage* stage = engine::gui::Stage::currentOrNull();
    if (stage && stage->rightToLeft()) scale.z = -scale.z;
    placement.setLocalScale(scale);
    placement.setLocalAngles(eulerAngles);

    if (holder_) {
        // The graph lets go of its earlier content before it takes the new model.
        holder_->release();
        holder_->hold(model_).setClippedByMasks(true);
    }
    if (auto* building = made->getComponent<BuildingItem>()) building->SetBuildToNight(false);
    changed();
    return made;
}

// Common end of SetModel: the callback runs on failure too, with null. anyLoaded only chooses the
// log text, telling an unusable first object from an empty result.
void Ex3DHolder::loaded(const engine::Object* original, const std::string& uri, glm::vec3 scale,
                        glm::vec3 eulerAngles, const ModelCallback& func, bool anyLoaded) {
    SceneObject* made = nullptr;
    if (original) made = show(*original, scale, eulerAngles);
    if (!made)
        engine::log::error("{}load bundle fail:{}", anyLoaded ? "prefab=null " : "objs.Length=0 ",
                           uri);
    if (func) func(made);
}

void Ex3DHolder::SetModel(const std::string& uri, glm::vec3 scale, glm::vec3 eulerAngles, bool,
                          ModelCallback func, bool check, const std::string& defaultUrl) {
    std::string address = uri;
    // The default address is used only if check is set, the wanted file is not found and the
    // default has more than one character. Logs still name the requested uri.
    if (check && !BundleUri::HasExABFile(uri, '@', '$') && defaultUrl.size() > 1)
        address = defaultUrl;
    ResourceManager* manager = resources();
    if (!manager) {
        loaded(nullptr, uri, scale, eulerAngles, func, false);
        return;
    }
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(address, bundle, asset);
    // The callback may run after this object is gone, so it holds a Ref it can test instead of a
    // bare this.
    Ref<Ex3DHolder> self(this);
    manager->LoadPrefab(
        bundle, asset,
        [self, uri, scale, eulerAngles, func](Ref<engine::AssetBundle>,
                                              const LoadedObjects* objects, const std::string&) {
            if (!self) return;  // disposed while loading
            const bool any = objects && !objects->empty();
            const engine::Object* first = any ? objects->front().get() : nullptr;
            // Only object templates are accepted from a bundle; anything else is reported as a
            // failure, although show() could also copy a live object.
            if (!dynamic_cast<const engine::ObjectTemplate*>(first)) first = nullptr;
            self->loaded(first, uri, scale, eulerAngles, func, any);
        });
}

void Ex3DHolder::SetModelFromResource(const std::string& uri, glm::vec3 scale,
                                      glm::vec3 eulerAngles, bool, ModelCallback func) {
    ResourceManager* manager = resources();
    Ref<engine::Object> found = manager ? manager->Load(uri) : nullptr;
    // Nothing found leaves the current model in place and does not run the callback, unlike
    // SetModel, which reports failure with null.
    if (!found) return;
    SceneObject* made = show(*found, scale, eulerAngles);
    if (made && func) func(made);
}

// Changes the depth only; x and y keep the place show() gave them.
void Ex3DHolder::SetZ(float z) {
    if (!model_) return;
    glm::vec3 p = model_->placement().localPosition();
    p.z = z;
    model_->placement().setLocalPosition(p);
}

void Ex3DHolder::ModelVisible(bool visible) {
    if (model_) model_->setActive(visible);
}

// Detaches the model from the graph without destroying it; model_ still refers to it.
void Ex3DHolder::Release() {
    if (holder_) holder_->release();
}

void Ex3DHolder::DisposeModel() {
    // Detaching comes first, so the graph does not hold an object that is being destroyed.
    Release();
    if (model_) engine::destroyNow(*model_);
    model_ = nullptr;
}

void Ex3DHolder::teardown() {
    // The model is disposed of before the base class takes the group down.
    DisposeModel();
    Group::teardown();
}

}  // namespace city
