#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"

namespace engine {

class Scene;
class Placement;
class SwitchableComponent;

// A node of the scene: name, tag, layer, active flag, components (the first
// one is always its Placement) and child objects in order. A parent owns its
// children; the scene owns the root objects.
class SceneObject : public Object {
public:
    // Creates a root object in the current runtime's scene, or under `parent`.
    static SceneObject& create(std::string name, Placement* parent = nullptr);
    // Finds an active object by name, or by path when the name holds a '/'.
    static SceneObject* find(std::string_view nameOrPath);
    static SceneObject* findByTag(std::string_view tag);
    static std::vector<SceneObject*> findAllByTag(std::string_view tag);

    ~SceneObject() override;

    Scene& scene() const { return *scene_; }
    Placement& placement() const { return *placement_; }

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool hasTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool isActive() const { return isActive_; }
    bool isActiveInScene() const { return isActiveInScene_; }
    void setActive(bool active);

    // Hierarchy.
    SceneObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<SceneObject>>& children() const { return children_; }
    // Moves this object under `parent` (nullptr: to the scene's roots).
    void setParent(SceneObject* parent, bool worldPositionStays = true);
    void detachFromParent() { setParent(nullptr); }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Path from the root: "/root/child/this".
    std::string path() const;

    // Components. Adding runs awake (and onEnable) at once when active.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        static_assert(!std::is_same_v<T, Placement>,
                      "every scene object has its one Placement already");
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& added = *component;
        addComponent(std::move(component));
        return added;
    }
    Component& addComponent(std::unique_ptr<Component> component);
    // Creates a component by registered type name; nullptr when unknown.
    Component* addComponent(std::string_view typeName);

    template <class T>
    T* getComponent() const {
        for (size_t i = firstCandidate<T>(); i < components_.size(); ++i)
            if (auto* match = dynamic_cast<T*>(components_[i].get())) return match;
        return nullptr;
    }
    Component* getComponent(std::string_view typeName) const;
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (size_t i = firstCandidate<T>(); i < components_.size(); ++i)
            if (auto* match = dynamic_cast<T*>(components_[i].get())) out.push_back(match);
        return out;
    }
    // Searches this object and its descendants depth first in hierarchy
    // order; inactive objects are skipped unless `includeInactive`.
    template <class T>
    T* findComponent(bool includeInactive = false) const {
        T* found = nullptr;
        visit(includeInactive, [&](const SceneObject& object) {
            found = object.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    Component* findComponent(std::string_view typeName, bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visit(includeInactive, [&](const SceneObject& object) {
            for (T* match : object.getComponents<T>())
                out.push_back(match);
            return true;
        });
        return out;
    }
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

    // Calls a registered named method on every component that has one.
    // Returns true when at least one component received it.
    bool sendMessage(std::string_view method);
    bool sendMessage(std::string_view method, const class Value& argument);

    // Hooks for every active and enabled component, this object and below.
    void broadcastApplicationFocus(bool focused);
    void broadcastApplicationPause(bool paused);
    void broadcastApplicationQuit();

protected:
    void teardown() override;

private:
    friend class Scene;
    friend class Component;
    friend class Placement;

    // The first component is the Placement, which is never a switchable one:
    // a search for those starts after it and skips a failing cast.
    template <class T>
    static constexpr size_t firstCandidate() {
        return std::is_base_of_v<SwitchableComponent, T> ? 1 : 0;
    }

    SceneObject(std::string name, Scene& scene);

    // Depth-first over this object and descendants; stops when `f` returns
    // false. Inactive subtrees are skipped unless `includeInactive`.
    template <class F>
    bool visit(bool includeInactive, F&& f) const {
        if (!includeInactive && !isActiveInScene_) return true;
        if (!f(*this)) return false;
        for (auto& child : children_)
            if (!child->visit(includeInactive, f)) return false;
        return true;
    }

    void updateActiveInHierarchy(bool parentActive);
    void activateComponents();
    void deactivateComponents();
    void destroyComponent(Component& component);
    void removeComponent(Component& component);
    std::unique_ptr<SceneObject> takeFromParent();
    void runDisableHooksDeep();
    void runDestroyHooksDeep();

    Scene* scene_;
    Placement* placement_ = nullptr;
    SceneObject* parent_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool isActive_ = true;
    bool isActiveInScene_ = true;
    bool dontDestroyOnLoad_ = false;
    // Position in the scene's depth-first walk, numbered by the scene when
    // asked, and the next object's there (new ones take the numbers between).
    mutable uint64_t sceneOrder_ = 0;
    mutable uint64_t orderLimit_ = 0;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<SceneObject>> children_;
};

}  // namespace engine
