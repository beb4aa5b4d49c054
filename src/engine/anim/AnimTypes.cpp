/*
 * Describes the animation components to the shared TypeRegistry, so that generic code can read and
 * write their properties and call their methods by name. Plain members are registered by member
 * pointer, while values that need work on assignment go through getter and setter lambdas.
 * Arguments and assigned values cross as Value and are converted inside the lambdas.
 * registerAnimTypes is the entry point and does its work on the first call.
 */
#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/anim/TimelineHolder.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

// Assigning "controller" goes through setControllerAsset, so it also builds the controller and
// restarts playback.
void registerAnimator(TypeRegistry& registry) {
    registry.add<Animator>("Animator", "SwitchableComponent")
        .property(
            "speed", ValueType::Float, [](const Animator& a) { return a.speed(); },
            [](Animator& a, const Value& v) { a.setSpeed(v.toFloat()); })
        .property(
            "controller", ValueType::ObjectRef,
            [](const Animator& a) { return a.controllerAsset(); },
            [](Animator& a, const Value& v) { a.setControllerAsset(v.toObject()); }, "TextFile")
        .method("Play",
                [](Animator& a, const Value& v) {
                    // Text selects a state by name, a number by hash. A call without an argument
                    // is passed on as hash 0.
                    if (v.holds<std::string>()) {
                        a.play(v.toString());
                    } else {
                        a.play(v.isNone() ? 0 : v.toInt());
                    }
                })
        .method("SetTrigger", [](Animator& a, const Value& v) { a.setTrigger(v.toString()); })
        .method("ResetTrigger", [](Animator& a, const Value& v) { a.resetTrigger(v.toString()); });
}

// The TypeInfo reference is kept so that one field's type can be changed after the chain has added
// it.
void registerParticleEmitter(TypeRegistry& registry) {
    TypeInfo& info = registry.add<ParticleEmitter>("ParticleEmitter", "SwitchableComponent")
                         .field("duration", &ParticleEmitter::duration)
                         .field("loop", &ParticleEmitter::loop)
                         .field("delay", &ParticleEmitter::delay)
                         .field("rate", &ParticleEmitter::rate)
                         .field("lifetime", &ParticleEmitter::lifetime)
                         .field("size", &ParticleEmitter::size)
                         .field("color", &ParticleEmitter::color)
                         .field("speed", &ParticleEmitter::speed)
                         .field("timeScale", &ParticleEmitter::timeScale)
                         .field("autoPlay", &ParticleEmitter::autoPlay)
                         .field("capacity", &ParticleEmitter::capacity)
                         .field("bursts", &ParticleEmitter::bursts)
                         .method("Play", [](ParticleEmitter& p, const Value&) { p.play(); })
                         .method("Stop", [](ParticleEmitter& p, const Value&) { p.stop(); })
                         .method("Clear", [](ParticleEmitter& p, const Value&) { p.clear(); })
                         .info();
    // Colours read as colours ("#RRGGBB" in documents).
    for (auto& field : info.fields)
        if (field.name == "color") field.type = ValueType::Color;
}

}  // namespace

void registerAnimTypes() {
    static bool registered = false;
    if (registered) return;
    // Set before the work starts, so a nested call returns at once instead of adding the types
    // twice.
    registered = true;
    TypeRegistry& registry = TypeRegistry::instance();
    registerAnimator(registry);
    registerParticleEmitter(registry);
    registry.add<TimelineHolder>("TimelineHolder", "SwitchableComponent")
        .field("timeline", &TimelineHolder::timeline, "Object");
}

}  // namespace engine
