/*
 * Owns the root objects, searches and replaces them, and gives components sortable keys that
 * follow scene order. Searches and numbering share one walk order: parent first, then children
 * from first to last. Numbers are computed lazily: a key request renumbers everything when the
 * structure version has moved on, while a plain append tries to fit into the gap left after its
 * predecessor. Loading can be deferred, in which case the document is held until runPendingLoad()
 * is called.
 */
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

// "/Canvas/Panel/Ok" looks for a root named "Canvas" and searches it for "Panel/Ok". Roots may
// share a name, so a failed search moves on to the next match.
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
    // Pushed in reverse so that the first root is popped first; children below are treated the
    // same way. The stack holds plain pointers, so the callback must not destroy objects still to
    // be visited, nor the one it is given.
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        // Skipping an inactive object also skips its whole subtree, as its children are never
        // pushed.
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
            // Returning false ends the walk, so the first match in scene order wins.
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
    // The flag goes on the root because load() looks at roots alone; marking a child therefore
    // keeps its entire tree.
    object.placement().root().sceneObject().dontDestroyOnLoad_ = true;
}

void Scene::load(const SceneDocument& document, std::string name) {
    // Collected first, since destruction changes the root list. Handles let the second loop skip a
    // root that an earlier destruction already took with it.
    std::vector<Ref<SceneObject>> doomed;
    for (auto& root : roots_)
        if (!root->dontDestroyOnLoad_) doomed.emplace_back(root.get());
    for (auto& object : doomed)
        if (SceneObject* alive = object.get()) destroyNow(*alive);
    name_ = std::move(name);
    document.instantiate();
}

void Scene::loadAtEndOfFrame(SceneDocument document, std::string name) {
    // A second request before the load runs replaces the first.
    pendingLoad_ = std::make_unique<SceneDocument>(std::move(document));
    pendingName_ = std::move(name);
}

void Scene::runPendingLoad() {
    if (!pendingLoad_) return;
    // Taken out before loading, so a hook that asks for another load during this one stores a
    // fresh request instead of freeing the document in use.
    std::unique_ptr<SceneDocument> document = std::move(pendingLoad_);
    load(*document, std::move(pendingName_));
}

void Scene::clear() {
    pendingLoad_.reset();
    // The list is read anew each round, because destruction hooks may add or remove roots.
    while (!roots_.empty()) {
        Ref<SceneObject> last(roots_.back().get());
        destroyNow(*last);
        // Still there: it is being destroyed further up the stack; just drop it.
        if (last && !roots_.empty() && roots_.back().get() == last.get()) roots_.pop_back();
    }
}

namespace {

// The key's low bits hold the component's place on its object.
constexpr int kSlotBits = 20;
// The largest order that still fits above the slot bits: 64 - 20 leaves 44 bits, so 2^44 - 1.
constexpr uint64_t kLastOrder = ~uint64_t{0} >> kSlotBits;

}  // namespace

uint64_t Scene::orderKey(const Component& component) const {
    if (numberedVersion_ != structureVersion_) numberObjects();
    const SceneObject& object = component.sceneObject();
    const auto& components = object.components();
    uint64_t slot = 0;
    while (slot < components.size() && components[slot].get() != &component)
        ++slot;
    // Order 5 and slot 2 give 5 * 1048576 + 2 = 5242882, so object order decides first and
    // component order breaks ties. The slot is capped at 1048575 to keep it out of the order bits.
    return object.sceneOrder_ << kSlotBits | std::min(slot, (uint64_t{1} << kSlotBits) - 1);
}

void Scene::numberObjects() const {
    uint64_t next = kOrderGap;
    SceneObject* previous = nullptr;
    std::vector<SceneObject*> stack;
    for (auto it = roots_.rbegin(); it != roots_.rend(); ++it)
        stack.push_back(it->get());
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        object->sceneOrder_ = next;
        // An object's limit is the number of the next object in the walk; numbers strictly between
        // the two are free for later appends.
        if (previous) previous->orderLimit_ = next;
        previous = object;
        next += kOrderGap;
        const auto& children = object->children();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            stack.push_back(it->get());
    }
    if (previous) previous->orderLimit_ = kLastOrder;
    numberedVersion_ = structureVersion_;
}

void Scene::objectAppended(const SceneObject& object) {
    // With stale numbers there is nothing to fit into; the next orderKey() call numbers this
    // object with the rest.
    if (numberedVersion_ != structureVersion_) return;
    // The walk meets it right after its parent's last descendant before it.
    const SceneObject* parent = object.parent();
    const auto& siblings = parent ? parent->children() : roots_;
    const SceneObject* before = parent;
    if (siblings.size() >= 2) {
        // The object must already be last in its sibling list, which makes the second to last its
        // preceding sibling.
        before = siblings[siblings.size() - 2].get();
        while (!before->children().empty())
            before = before->children().back().get();
    }
    // With `before` at 100 and limit 200, the new object gets 101 and limit 200, and the limit of
    // `before` drops to 101. At 199 no number is left, so the structure is reported as changed
    // instead. The same happens for a first root, which has no predecessor.
    if (!before || before->sceneOrder_ + 1 >= before->orderLimit_) {
        structureChanged();
        return;
    }
    object.sceneOrder_ = before->sceneOrder_ + 1;
    object.orderLimit_ = before->orderLimit_;
    before->orderLimit_ = object.sceneOrder_;
}

void Scene::adoptRoot(std::unique_ptr<SceneObject> object, int index) {
    object->scene_ = this;
    // A negative index, or one at or past the end, appends.
    if (index < 0 || index >= static_cast<int>(roots_.size())) {
        roots_.push_back(std::move(object));
    } else {
        roots_.insert(roots_.begin() + index, std::move(object));
    }
}

std::unique_ptr<SceneObject> Scene::releaseRoot(SceneObject& object) {
    auto it =
        std::find_if(roots_.begin(), roots_.end(), [&](auto& r) { return r.get() == &object; });
    // An object that is not a root yields null and leaves the list untouched; otherwise ownership
    // passes to the caller.
    if (it == roots_.end()) return nullptr;
    std::unique_ptr<SceneObject> out = std::move(*it);
    roots_.erase(it);
    return out;
}

}  // namespace engine
