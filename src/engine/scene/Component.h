#pragma once

#include <cstdint>
#include <string_view>

#include "engine/scene/ComponentRoster.h"
#include "engine/scene/Object.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

namespace engine {

class SceneObject;
class Placement;
struct TypeInfo;

// Contact records are defined by the physics layer; hooks only pass them on.
struct Contact;
struct ColliderRef;

// A piece of behaviour or data attached to a scene object; the scene object owns
// it. Hooks run in this order over a component's life:
//   awake (when its object is first active, on add or instantiate)
//   onEnable (each time it becomes active and enabled)
//   start (once, before its first fixedUpdate or update)
//   fixedUpdate / update / lateUpdate (every fixed step / frame while enabled)
//   onDisable (each time it stops being active and enabled, and before destroy)
//   onDestroy (once, if it was awoken)
// Focus, pause and quit hooks go to every active and enabled component.
class Component : public Object {
public:
    Component();
    ~Component() override;

    SceneObject& sceneObject() const { return *sceneObject_; }
    // Kept beside the owner so a per-frame move reads one pointer less.
    Placement& placement() const { return *placement_; }
    Ref<SceneObject> gameObjectRef() const;

    // Active in hierarchy and (for behaviours) enabled: hooks are delivered.
    bool isRunning() const;
    // Component-level switch; plain components are always enabled.
    virtual bool isEnabledSelf() const { return true; }

    // The registered type of this component, or nullptr when unregistered.
    const TypeInfo* typeInfo() const;
    // True when this component's type is `name` or derives from it.
    bool isType(std::string_view name) const;

    // Starts a routine owned by this component: it runs at once up to its
    // first wait and is resumed every frame after component updates. It stops
    // when the object is destroyed or deactivated, or through the handle.
    RoutineHandle startRoutine(Routine routine);
    void stopRoutine(const RoutineHandle& handle);
    void stopAllRoutines();

    // Which per-frame hooks the loop should call; components without per-frame
    // work (transforms, renderers, colliders) return fewer and cost nothing.
    enum FrameHook : unsigned {
        kFixedUpdate = 1,
        kUpdate = 2,
        kLateUpdate = 4,
        kAllFrameHooks = 7
    };
    virtual unsigned frameHooks() const { return kAllFrameHooks; }
    // The scene's roster this component is on while it runs; none by default.
    virtual RosterKind rosterKind() const { return RosterKind::None; }

    // Logs the exception being handled as the failure of `hook` (call in a catch).
    void reportHookError(const char* hook) const;

    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void fixedUpdate() {}
    virtual void update() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}

    virtual void onApplicationFocus(bool focused) {}
    virtual void onApplicationPause(bool paused) {}
    virtual void onApplicationQuit() {}

    // Contact and trigger hooks; the physics layer fills the records.
    virtual void onCollisionEnter(const Contact& collision) {}
    virtual void onCollisionStay(const Contact& collision) {}
    virtual void onCollisionExit(const Contact& collision) {}
    virtual void onTriggerEnter(const ColliderRef& other) {}
    virtual void onTriggerStay(const ColliderRef& other) {}
    virtual void onTriggerExit(const ColliderRef& other) {}

protected:
    void teardown() override;
    // Re-evaluates whether hooks should be delivered and runs
    // onEnable/onDisable on a change. SwitchableComponents call it when toggled.
    void refreshEnabledState();

private:
    friend class SceneObject;
    friend class PlayerLoop;
    friend class ComponentRoster;

    void attach(SceneObject& owner);
    void runAwake();
    void runStart();
    void runDestroyHooks();

    SceneObject* sceneObject_ = nullptr;
    Placement* placement_ = nullptr;
    mutable const TypeInfo* typeInfo_ = nullptr;
    mutable bool typeLooked_ = false;
    bool awoken_ = false;
    bool started_ = false;
    bool enabledDelivered_ = false;  // onEnable ran and onDisable has not yet
    bool destroyed_ = false;
    bool destroyHooksDone_ = false;
    bool listed_ = false;
    // Slots in the player loop's fixed/update/late lists and start list (-1: absent).
    int32_t slots_[3] = {-1, -1, -1};
    int32_t startSlot_ = -1;
    // The roster joined while running, and the slot in it.
    ComponentRoster* roster_ = nullptr;
    int32_t rosterSlot_ = -1;
};

}  // namespace engine
