/*
 * Keeps the tree of scene objects: creation, parenting, sibling order, active state, components,
 * messages and destruction. Ownership runs downwards, from the scene to its roots and from an
 * object to its children and components, while plain pointers lead back up. An object's own flag
 * and its parent's effective state together give its effective state, and a change flows down the
 * tree, running component hooks on the way. Hooks can change the tree at any step, so walks that
 * run them use handles or read the lists again by index.
 */
#include "engine/scene/SceneObject.h"

#include <algorithm>

#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

// The Placement becomes the first component. components_ owns it and placement_ is a shortcut to
// it, which is why destroyComponent refuses to remove it.
SceneObject::SceneObject(std::string name, Scene& scene) : Object(std::move(name)), scene_(&scene) {
    auto placement = std::make_unique<Placement>();
    placement_ = placement.get();
    placement->attach(*this);
    components_.push_back(std::move(placement));
}

SceneObject::~SceneObject() {
    // Children go first so they never see a half-destroyed parent.
    children_.clear();
    components_.clear();
}

SceneObject& SceneObject::create(std::string name, Placement* parent) {
    // A child joins its parent's scene; only a root depends on the current runtime.
    Scene& scene = parent ? parent->sceneObject().scene() : Runtime::current().scene();
    std::unique_ptr<SceneObject> object(new SceneObject(std::move(name), scene));
    SceneObject& created = *object;
    if (parent) {
        SceneObject& owner = parent->sceneObject();
        created.parent_ = &owner;
        // Copied directly instead of going through updateActiveInHierarchy, as there are no
        // children or added components yet whose hooks would have to run.
        created.isActiveInScene_ = owner.isActiveInScene_;
        owner.children_.push_back(std::move(object));
    } else {
        scene.adoptRoot(std::move(object));
    }
    // Called once the object is linked in as the last of its siblings, which is what
    // objectAppended requires.
    scene.objectAppended(created);
    return created;
}

SceneObject* SceneObject::find(std::string_view nameOrPath) {
    Scene& scene = Runtime::current().scene();
    // A slash decides the kind of search: "Wheel" is a name, "Car/Wheel" a path. The path search
    // also finds inactive objects, so these are filtered out below to make both kinds agree.
    if (nameOrPath.find('/') == std::string_view::npos) return scene.findByName(nameOrPath);
    SceneObject* found = scene.findByPath(nameOrPath);
    return found && found->isActiveInScene() ? found : nullptr;
}

SceneObject* SceneObject::findByTag(std::string_view tag) {
    return Runtime::current().scene().findByTag(tag);
}

std::vector<SceneObject*> SceneObject::findAllByTag(std::string_view tag) {
    return Runtime::current().scene().findAllWithTag(tag);
}

void SceneObject::setActive(bool active) {
    if (isActive_ == active) return;
    isActive_ = active;
    // Under an inactive parent only the own flag changes here; it takes effect when the parent
    // becomes active.
    updateActiveInHierarchy(parent_ ? parent_->isActiveInScene_ : true);
}

void SceneObject::updateActiveInHierarchy(bool parentActive) {
    const bool active = parentActive && isActive_;
    // An unchanged effective state means that nothing below changes either, so the walk stops
    // here. For example, activating a parent leaves a child whose own flag is off, and its whole
    // subtree, untouched.
    if (active == isActiveInScene_) return;
    isActiveInScene_ = active;
    Ref<SceneObject> self(this);
    if (active) {
        activateComponents();
    } else {
        deactivateComponents();
    }
    // Hooks may have rearranged or destroyed things; walk what is left.
    for (size_t i = 0; self && i < children_.size(); ++i)
        children_[i]->updateActiveInHierarchy(isActiveInScene_);
}

// Hooks may destroy this object at once; the handle notices before the next step.
void SceneObject::activateComponents() {
    Ref<SceneObject> self(this);
    // Also stops when a hook deactivates the object, so the remaining components are not awakened
    // under an inactive object.
    for (size_t i = 0; self && isActiveInScene_ && i < components_.size(); ++i) {
        Ref<Component> component(components_[i].get());
        component->runAwake();
        if (component) component->refreshEnabledState();
    }
}

void SceneObject::deactivateComponents() {
    Ref<SceneObject> self(this);
    for (size_t i = 0; self && i < components_.size(); ++i) {
        Ref<Component> component(components_[i].get());
        // Routines are stopped before the enabled state is refreshed, so they are already gone
        // when the component reacts to being disabled.
        component->stopAllRoutines();
        component->refreshEnabledState();
    }
}

Component& SceneObject::addComponent(std::unique_ptr<Component> component) {
    Component& added = *component;
    added.attach(*this);
    components_.push_back(std::move(component));
    // On an active object the new component wakes at once. On an inactive one it waits for
    // activateComponents, which is how a document sets fields before awake.
    if (isActiveInScene_) {
        Ref<Component> handle(added);
        added.runAwake();
        if (handle) added.refreshEnabledState();
    }
    return added;
}

// Returns nullptr for a type that is unknown or not a component; in the latter case the unique
// pointer frees the object.
Component* SceneObject::addComponent(std::string_view typeName) {
    std::unique_ptr<Object> object = TypeRegistry::instance().create(typeName);
    auto* component = dynamic_cast<Component*>(object.get());
    if (!component) return nullptr;
    // Released only after the cast has succeeded, so the object has an owner at every point.
    object.release();
    return &addComponent(std::unique_ptr<Component>(component));
}

Component* SceneObject::getComponent(std::string_view typeName) const {
    for (auto& component : components_)
        if (component->isType(typeName)) return component.get();
    return nullptr;
}

Component* SceneObject::findComponent(std::string_view typeName, bool includeInactive) const {
    Component* found = nullptr;
    visit(includeInactive, [&](const SceneObject& object) {
        found = object.getComponent(typeName);
        // Returning false ends the visit, so the first match in visiting order is kept.
        return found == nullptr;
    });
    return found;
}

void SceneObject::setParent(SceneObject* parent, bool worldPositionStays) {
    if (parent == parent_) return;
    // Walks up from the new parent. Meeting this object, itself included, would close a loop in
    // the tree, so the move is refused and nothing changes.
    for (SceneObject* p = parent; p; p = p->parent_) {
        if (p == this) {
            log::error("Cannot parent '{}' under its own descendant '{}'", name(), parent->name());
            return;
        }
    }
    // World values must be read before the move, as they depend on the old ancestors.
    const glm::vec3 position = placement_->position();
    const glm::quat rotation = placement_->rotation();
    const glm::vec3 scale = placement_->worldScale();

    // The local pointer owns the object between the two lists. The old scene_ must still be in
    // place here, since a root is released from it.
    std::unique_ptr<SceneObject> self = takeFromParent();
    if (parent) {
        parent_ = parent;
        scene_ = parent->scene_;
        parent->children_.push_back(std::move(self));
    } else {
        parent_ = nullptr;
        scene_->adoptRoot(std::move(self));
    }
    scene_->structureChanged();
    placement_->touch();
    placement_->ancestorsReplaced();
    if (worldPositionStays) {
        placement_->setPosition(position);
        placement_->setRotation(rotation);
        const glm::vec3 parentScale = parent_ ? parent_->placement_->worldScale() : glm::vec3(1.0f);
        // World scale 6 under a parent scale of 3 gives local scale 2. A parent scale of 0 has no
        // quotient, so the world value is used as it is.
        auto divide = [](float a, float b) { return b == 0.0f ? a : a / b; };
        placement_->setLocalScale({divide(scale.x, parentScale.x), divide(scale.y, parentScale.y),
                                   divide(scale.z, parentScale.z)});
    }
    // Comes last because it may run hooks, which then see the finished move.
    updateActiveInHierarchy(parent_ ? parent_->isActiveInScene_ : true);
}

// Hands ownership to the caller: dropping the result destroys the object. It relies on the object
// being in its parent's list.
std::unique_ptr<SceneObject> SceneObject::takeFromParent() {
    if (!parent_) return scene_->releaseRoot(*this);
    auto& siblings = parent_->children_;
    auto it =
        std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
    std::unique_ptr<SceneObject> self = std::move(*it);
    siblings.erase(it);
    parent_ = nullptr;
    return self;
}

int SceneObject::siblingIndex() const {
    const auto& siblings = parent_ ? parent_->children_ : scene_->roots();
    for (size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i].get() == this) return static_cast<int>(i);
    return -1;
}

void SceneObject::setSiblingIndex(int index) {
    auto& siblings = parent_ ? parent_->children_ : scene_->roots();
    const int from = siblingIndex();
    // Out-of-range values go to the nearest end: with four siblings, 10 becomes 3.
    const int to = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
    if (from < 0 || from == to) return;
    auto self = std::move(siblings[from]);
    siblings.erase(siblings.begin() + from);
    // The index counts in the list without this object, so it is also the final place: moving A to
    // 2 in A, B, C, D gives B, C, A, D.
    siblings.insert(siblings.begin() + to, std::move(self));
    scene_->structureChanged();
}

std::string SceneObject::path() const {
    std::string out = parent_ ? parent_->path() : std::string();
    return out + "/" + name();
}

bool SceneObject::sendMessage(std::string_view method) {
    return sendMessage(method, Value());
}

// Calls the method on every component that has it, in component order, whether or not the object
// is active. A receiver that throws is reported, still counts as received, and does not stop the
// others.
bool SceneObject::sendMessage(std::string_view method, const Value& argument) {
    bool received = false;
    Ref<SceneObject> self(this);
    for (size_t i = 0; self && i < components_.size(); ++i) {
        Component& component = *components_[i];
        const TypeInfo* info = component.typeInfo();
        const MethodInfo* target = info ? info->findMethod(method) : nullptr;
        if (!target) continue;
        received = true;
        try {
            target->call(component, argument);
        } catch (...) {
            component.reportHookError(target->name.c_str());
        }
    }
    return received;
}

namespace {

template <class F>
void forEachEnabled(SceneObject& root, F&& f) {
    // Collected first: hooks may change the tree.
    std::vector<Ref<Component>> targets;
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* object = stack.back();
        stack.pop_back();
        if (!object->isActiveInScene()) continue;
        for (auto& component : object->components())
            if (component->isRunning()) targets.emplace_back(component.get());
        // Pushed in reverse so that the first child is taken off the stack first, giving parent
        // before children and siblings in order. An inactive object is dropped above together with
        // its subtree.
        for (auto it = object->children().rbegin(); it != object->children().rend(); ++it)
            stack.push_back(it->get());
    }
    for (auto& target : targets) {
        // The handle is empty for a target that an earlier hook destroyed.
        if (Component* component = target.get()) f(*component);
    }
}

}  // namespace

void SceneObject::broadcastApplicationFocus(bool focused) {
    forEachEnabled(*this, [&](Component& c) {
        // Caught per component, so one failing hook does not keep the rest from hearing of the
        // change.
        try {
            c.onApplicationFocus(focused);
        } catch (...) {
            c.reportHookError("onApplicationFocus");
        }
    });
}

void SceneObject::broadcastApplicationPause(bool paused) {
    forEachEnabled(*this, [&](Component& c) {
        try {
            c.onApplicationPause(paused);
        } catch (...) {
            c.reportHookError("onApplicationPause");
        }
    });
}

void SceneObject::broadcastApplicationQuit() {
    forEachEnabled(*this, [&](Component& c) {
        try {
            c.onApplicationQuit();
        } catch (...) {
            c.reportHookError("onApplicationQuit");
        }
    });
}

void SceneObject::destroyComponent(Component& component) {
    if (&component == placement_) {
        log::error("A Placement cannot be destroyed; destroy '{}' instead", name());
        return;
    }
    component.runDestroyHooks();
    removeComponent(component);
}

void SceneObject::removeComponent(Component& component) {
    auto it = std::find_if(components_.begin(), components_.end(),
                           [&](auto& c) { return c.get() == &component; });
    if (it == components_.end()) return;
    // Taken out of the list before it is released, so the object no longer shows the component by
    // then. A component that is not in the list is left alone.
    std::unique_ptr<Component> removed = std::move(*it);
    components_.erase(it);
    releaseDestroyed(std::move(removed));
}

// Marks the object before going down, then handles children before its own components. Each
// component is flagged as destroyed before its state is refreshed, so the refresh already sees the
// flag.
void SceneObject::runDisableHooksDeep() {
    beginDestroying();
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->runDisableHooksDeep();
    for (size_t i = 0; i < components_.size(); ++i) {
        Component& component = *components_[i];
        component.beginDestroying();
        component.destroyed_ = true;
        component.refreshEnabledState();
    }
}

void SceneObject::runDestroyHooksDeep() {
    for (size_t i = 0; i < children_.size(); ++i)
        children_[i]->runDestroyHooksDeep();
    for (size_t i = 0; i < components_.size(); ++i)
        components_[i]->runDestroyHooks();
    // Comes after the hooks of the whole subtree, so the object is still valid while they run.
    invalidate();
}

// The object stays linked to its parent, or to the scene as a root, through both passes; only then
// is it detached and its ownership given to releaseDestroyed.
void SceneObject::teardown() {
    // Children first, every onDisable before any onDestroy; then the tree is freed.
    runDisableHooksDeep();
    runDestroyHooksDeep();
    releaseDestroyed(takeFromParent());
}

}  // namespace engine
