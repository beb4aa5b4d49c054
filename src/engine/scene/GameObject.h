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
class Transform;

// A node of the scene: name, tag, layer, active flag, components (the first
// one is always its Transform) and child objects in order. A parent owns its
// children; the scene owns the root objects.
class GameObject : public Object {
public:
    // Creates a root object in the current runtime's scene, or under `parent`.
    static GameObject& create(std::string name, Transform* parent = nullptr);
    // Finds an active object by name, or by path when the name holds a '/'.
    static GameObject* find(std::string_view nameOrPath);
    static GameObject* findWithTag(std::string_view tag);
    static std::vector<GameObject*> findGameObjectsWithTag(std::string_view tag);

    ~GameObject() override;

    Scene& scene() const { return *scene_; }
    Transform& transform() const { return *transform_; }

    const std::string& tag() const { return tag_; }
    void setTag(std::string tag) { tag_ = std::move(tag); }
    bool compareTag(std::string_view tag) const { return tag_ == tag; }
    int layer() const { return layer_; }
    void setLayer(int layer) { layer_ = layer; }

    bool activeSelf() const { return activeSelf_; }
    bool activeInHierarchy() const { return activeInHierarchy_; }
    void setActive(bool active);

    // Hierarchy.
    GameObject* parent() const { return parent_; }
    const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }
    // Moves this object under `parent` (nullptr: to the scene's roots).
    void setParent(GameObject* parent, bool worldPositionStays = true);
    void detachFromParent() { setParent(nullptr); }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    // Path from the root: "/root/child/this".
    std::string path() const;

    // Components. Adding runs awake (and onEnable) at once when active.
    template <class T, class... Args>
    T& addComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        static_assert(!std::is_same_v<T, Transform>,
                      "every game object has its one Transform already");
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
        for (auto& component : components_) {
            if (auto* match = dynamic_cast<T*>(component.get())) return match;
        }
        return nullptr;
    }
    Component* getComponent(std::string_view typeName) const;
    template <class T>
    std::vector<T*> getComponents() const {
        std::vector<T*> out;
        for (auto& component : components_)
            if (auto* match = dynamic_cast<T*>(component.get())) out.push_back(match);
        return out;
    }
    // Searches this object and its descendants depth first in hierarchy
    // order; inactive objects are skipped unless `includeInactive`.
    template <class T>
    T* getComponentInChildren(bool includeInactive = false) const {
        T* found = nullptr;
        visit(includeInactive, [&](const GameObject& object) {
            found = object.getComponent<T>();
            return found == nullptr;
        });
        return found;
    }
    Component* getComponentInChildren(std::string_view typeName,
                                      bool includeInactive = false) const;
    template <class T>
    std::vector<T*> getComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        visit(includeInactive, [&](const GameObject& object) {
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
    void destroyNow() override;

private:
    friend class Scene;
    friend class Component;
    friend class Transform;

    GameObject(std::string name, Scene& scene);

    // Depth-first over this object and descendants; stops when `f` returns
    // false. Inactive subtrees are skipped unless `includeInactive`.
    template <class F>
    bool visit(bool includeInactive, F&& f) const {
        if (!includeInactive && !activeInHierarchy_) return true;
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
    std::unique_ptr<GameObject> takeFromParent();
    void runDisableHooksDeep();
    void runDestroyHooksDeep();

    Scene* scene_;
    Transform* transform_ = nullptr;
    GameObject* parent_ = nullptr;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool dontDestroyOnLoad_ = false;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<GameObject>> children_;
};

}  // namespace engine
