/*
 * Delivers a component's life hooks and keeps its place in the player loop, start queue and roster
 * in step with them. refreshEnabledState compares what should be delivered with enabledDelivered_
 * and acts only on a difference; nothing is enabled before runAwake has run. Flags are set before
 * the hook they guard, so a hook that re-enters does not run twice. Exceptions thrown by hooks are
 * logged and go no further.
 */
#include "engine/scene/Component.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {

Component::Component() = default;

Component::~Component() {
    if (roster_) roster_->leave(*this);
    // Objects torn down without hooks (at shutdown) must still leave the lists.
    if (Runtime* runtime = Runtime::currentOrNull()) {
        if (listed_) runtime->loop().delist(*this);
        if (startSlot_ >= 0) runtime->loop().cancelStart(*this);
    }
}

Ref<SceneObject> Component::gameObjectRef() const {
    return Ref<SceneObject>(sceneObject_);
}

bool Component::isRunning() const {
    return sceneObject_ && !destroyed_ && sceneObject_->isActiveInScene() && isEnabledSelf();
}

const TypeInfo* Component::typeInfo() const {
    // The separate flag lets a failed lookup be remembered too, since a null typeInfo_ alone could
    // also mean not asked yet.
    if (!typeLooked_) {
        typeInfo_ = TypeRegistry::instance().typeOf(*this);
        typeLooked_ = true;
    }
    return typeInfo_;
}

bool Component::isType(std::string_view name) const {
    const TypeInfo* info = typeInfo();
    return info && info->isA(name);
}

RoutineHandle Component::startRoutine(Routine routine) {
    return Runtime::current().routines().start(*this, std::move(routine));
}

void Component::stopRoutine(const RoutineHandle& handle) {
    handle.stop();
}

void Component::stopAllRoutines() {
    if (Runtime* runtime = Runtime::currentOrNull()) runtime->routines().stopAll(*this);
}

void Component::teardown() {
    if (sceneObject_) {
        sceneObject_->destroyComponent(*this);  // frees this component
    } else {
        invalidate();
    }
}

void Component::attach(SceneObject& owner) {
    sceneObject_ = &owner;
    placement_ = &owner.placement();
}

namespace {

// The registered name, else the C++ name, so errors name unregistered types too.
std::string describeType(const Component& component) {
    if (const TypeInfo* info = component.typeInfo()) return info->name;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(typeid(component).name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(typeid(component).name());
}

template <class F>
void guarded(const Component& component, const char* hook, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        log::error("{} in {}.{} of '{}'", e.what(), describeType(component), hook,
                   component.sceneObject().name());
    } catch (...) {
        log::error("unknown error in {}.{} of '{}'", describeType(component), hook,
                   component.sceneObject().name());
    }
}

}  // namespace

void Component::runAwake() {
    if (awoken_) return;
    awoken_ = true;
    guarded(*this, "awake", [&] { awake(); });
}

void Component::runStart() {
    // A component disabled before its turn keeps started_ false, so the next enable queues its
    // start again.
    if (started_ || !enabledDelivered_) return;
    started_ = true;
    guarded(*this, "start", [&] { start(); });
}

void Component::refreshEnabledState() {
    bool deliver = isRunning() && awoken_;
    if (deliver == enabledDelivered_) return;
    enabledDelivered_ = deliver;
    PlayerLoop& loop = Runtime::current().loop();
    if (deliver) {
        // Joining the lists comes before onEnable, so if that hook disables the component, the
        // nested call finds everything in place to undo.
        loop.enlist(*this);
        if (rosterKind() != RosterKind::None)
            sceneObject_->scene().roster(rosterKind()).join(*this);
        if (!started_) loop.queueStart(*this);
        guarded(*this, "onEnable", [&] { onEnable(); });
    } else {
        loop.delist(*this);
        loop.cancelStart(*this);
        if (roster_) roster_->leave(*this);
        guarded(*this, "onDisable", [&] { onDisable(); });
    }
}

void Component::runDestroyHooks() {
    if (destroyHooksDone_) return;
    destroyHooksDone_ = true;
    // Makes isRunning false, so the refresh below delivers onDisable, if it is due, ahead of
    // onDestroy.
    destroyed_ = true;
    refreshEnabledState();
    stopAllRoutines();
    if (awoken_) guarded(*this, "onDestroy", [&] { onDestroy(); });
    invalidate();
}

void Component::reportHookError(const char* hook) const {
    // Rethrows the exception being handled so that guarded catches and logs it; with none in
    // flight, the bare throw would end the program.
    guarded(*this, hook, [] { throw; });
}

}  // namespace engine
