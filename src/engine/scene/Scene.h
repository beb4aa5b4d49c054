#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/ComponentRoster.h"

namespace engine {

class Component;
class SceneObject;
class SceneDocument;

// The loaded scene: owns the root scene objects in order.
class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& name() const { return name_; }
    std::vector<SceneObject*> rootObjects() const;

    // "/a/b" from the roots, or "a/b" alike; nullptr when absent. Finds
    // inactive objects too (a path names one object unambiguously).
    SceneObject* findByPath(std::string_view path) const;
    // First active object with that name, in hierarchy order.
    SceneObject* findByName(std::string_view name) const;
    SceneObject* findByTag(std::string_view tag) const;
    std::vector<SceneObject*> findAllWithTag(std::string_view tag) const;

    // Root objects so marked survive load(); others are destroyed by it.
    void dontDestroyOnLoad(SceneObject& object);
    // Destroys every root object not marked to survive, then builds the
    // document's objects (running their awake/onEnable).
    void load(const SceneDocument& document, std::string name = {});
    // The same, after the current frame's end-of-frame destruction: safe to
    // call from hooks of objects that the load destroys.
    void loadAtEndOfFrame(SceneDocument document, std::string name = {});
    // Runs a load asked for with loadAtEndOfFrame (called by the player loop).
    void runPendingLoad();

    // Destroys every object (at shutdown).
    void clear();

    // Walks every object, roots in order, depth first; stops when f returns false.
    void forEach(const std::function<bool(SceneObject&)>& f, bool includeInactive) const;

    // The running components of one kind.
    ComponentRoster& roster(RosterKind kind) { return rosters_[static_cast<size_t>(kind)]; }
    // Sorts components as forEach meets them (objects depth first, then each
    // object's components in order): a smaller key comes first.
    uint64_t orderKey(const Component& component) const;
    // Objects are numbered this far apart, so new ones fit in between.
    static constexpr uint64_t kOrderGap = 1u << 12;
    // The running components of one kind as forEach meets them; T is that kind.
    template <class T>
    std::vector<T*> runningInOrder(RosterKind kind) const {
        const std::vector<Component*>& members = rosters_[static_cast<size_t>(kind)].members();
        std::vector<std::pair<uint64_t, T*>> keyed;
        keyed.reserve(members.size());
        for (Component* member : members)
            keyed.emplace_back(orderKey(*member), static_cast<T*>(member));
        std::sort(keyed.begin(), keyed.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<T*> out;
        out.reserve(keyed.size());
        for (auto& entry : keyed)
            out.push_back(entry.second);
        return out;
    }
    // Called when objects are moved or reordered (leaving needs no call).
    void structureChanged() { ++structureVersion_; }
    // Called for a new object without children, last under its parent or
    // last of the roots: it is numbered in place when there is room.
    void objectAppended(const SceneObject& object);

private:
    friend class SceneObject;

    void adoptRoot(std::unique_ptr<SceneObject> object, int index = -1);
    std::unique_ptr<SceneObject> releaseRoot(SceneObject& object);
    std::vector<std::unique_ptr<SceneObject>>& roots() { return roots_; }

    void numberObjects() const;

    std::string name_;
    // Before the roots: objects leave their rosters as they go.
    std::array<ComponentRoster, kRosterKinds> rosters_;
    std::vector<std::unique_ptr<SceneObject>> roots_;
    uint64_t structureVersion_ = 1;
    mutable uint64_t numberedVersion_ = 0;
    std::unique_ptr<SceneDocument> pendingLoad_;
    std::string pendingName_;
};

}  // namespace engine
