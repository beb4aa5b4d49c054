#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine {

class Component;

// Kinds of component a frame looks up every time it runs.
enum class RosterKind : uint8_t { None, Drawables, Cameras, SoundSources };
inline constexpr size_t kRosterKinds = 4;

// The running components of one kind in a scene (on an active object,
// enabled, awoken), kept as they start and stop running so a frame finds
// them without walking the scene and casting every component it meets.
// Members are in no particular order; Scene::orderKey sorts them.
class ComponentRoster {
public:
    ComponentRoster() = default;
    ComponentRoster(const ComponentRoster&) = delete;
    ComponentRoster& operator=(const ComponentRoster&) = delete;

    void join(Component& component);
    void leave(Component& component);
    const std::vector<Component*>& members() const { return members_; }
    size_t size() const { return members_.size(); }

private:
    std::vector<Component*> members_;
};

}  // namespace engine
