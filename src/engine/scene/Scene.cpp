#include "engine/scene/Scene.h"

#include <algorithm>

#include "engine/scene/Component.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"

namespace engine {

Scene::Scene() = default;

Scene::~Scene() {
    clear();
}

std::vector<SceneObject*> Scene::rootObjects() const {
    std::vector<SceneObject*> out;
    out.reserve(roots_.size());
    for (auto& root : roots_)
        out.push_back(root.get());
    return out;
}

SceneObject* Scene::findByPath(std::string_view path) const {
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (path.empty()) return nullptr;
    const size_t slash = path.find('/');
    const std::string_view rootName = path.substr(0, slash);
    const std::string_view rest =
        slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    for (auto& root : roots_) {
        if (root->name() != rootName) continue;
        if (Placement* found = root->placement().find(rest)) return &found->sceneObject();
    }
    return nullptr;
}

void Scene::forEach(const std::function<bool(SceneObject&)>& f, bool includeInactive) const {
    std::vector<SceneObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        if (!includeInactive && !object->isActiveInScene()) continue;
        if (!f(*object)) return;
        const auto& children = object->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(it->get());
    }
}

SceneObject* Scene::findByName(std::string_view name) const {
    SceneObject* found = nullptr;
    forEach(
        [&](SceneObject& object) {
            if (object.name() == name) found = &object;
            return found == nullptr;
        },
        false);
    return found;
}

SceneObject* Scene::findByTag(std::string_view tag) const {
    SceneObject* found = nullptr;
    forEach(
        [&](SceneObject& object) {
            if (object.hasTag(tag)) found = &object;
            return found == nullptr;
        },
        false);
    return found;
}

std::vector<SceneObject*> Scene::findAllWithTag(std::string_view tag) const {
    std::vector<SceneObject*> found;
    forEach(
        [&](SceneObject& object) {
            if (object.hasTag(tag)) found.push_back(&object);
            return true;
        },
        false);
    return found;
}

void Scene::dontDestroyOnLoad(SceneObject& object) {
    object.placement().root().sceneObject().dontDestroyOnLoad_ = true;
}

void Scene::load(const SceneDocument& document, std::string name) {
    std::vector<Ref<SceneObject>> doomed;
    for (auto& root : roots_)
        if (!root->dontDestroyOnLoad_) doomed.emplace_back(root.get());
    for (auto& object : doomed)
        if (SceneObject* alive = object.get()) destroyNow(*alive);
    name_ = std::move(name);
    document.instantiate();
}

void Scene::loadAtEndOfFrame(SceneDocument document, std::string name) {
    pendingLoad_ = std::make_unique<SceneDocument>(std::move(document));
    pendingName_ = std::move(name);
}

void Scene::runPendingLoad() {
    if (!pendingLoad_) return;
    std::unique_ptr<SceneDocument> document = std::move(pendingLoad_);
    load(*document, std::move(pendingName_));
}

void Scene::clear() {
    pendingLoad_.reset();
    while (!roots_.empty()) {
        Ref<SceneObject> last(roots_.back().get());
        destroyNow(*last);
        // Still there: it is being destroyed further up the stack; just drop it.
        if (last && !roots_.empty() && roots_.back().get() == last.get()) roots_.pop_back();
    }
}

uint64_t Scene::orderKey(const Component& component) const {
    if (numberedVersion_ != structureVersion_) numberObjects();
    const SceneObject& object = component.sceneObject();
    const auto& components = object.components();
    uint32_t slot = 0;
    while (slot < components.size() && components[slot].get() != &component)
        ++slot;
    return (static_cast<uint64_t>(object.sceneOrder_) << 32) | slot;
}

void Scene::numberObjects() const {
    uint32_t next = 0;
    std::vector<SceneObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        object->sceneOrder_ = next++;
        const auto& children = object->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(it->get());
    }
    numberedVersion_ = structureVersion_;
}

void Scene::adoptRoot(std::unique_ptr<SceneObject> object, int index) {
    structureChanged();
    object->scene_ = this;
    if (index < 0 || index >= static_cast<int>(roots_.size())) {
        roots_.push_back(std::move(object));
    } else {
        roots_.insert(roots_.begin() + index, std::move(object));
    }
}

std::unique_ptr<SceneObject> Scene::releaseRoot(SceneObject& object) {
    auto it =
        std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &object; });
    if (it == roots_.end()) return nullptr;
    structureChanged();
    std::unique_ptr<SceneObject> out = std::move(*it);
    roots_.erase(it);
    return out;
}

}  // namespace engine
