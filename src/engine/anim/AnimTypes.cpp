#include "engine/anim/AnimTypes.h"

#include "engine/anim/Animator.h"
#include "engine/anim/ParticleSystem.h"
#include "engine/anim/TimelineHolder.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

void registerAnimator(TypeRegistry& registry) {
    registry.add<Animator>("Animator", "Behaviour")
        .property(
            "speed", ValueType::Float, [](const Animator& a) { return a.speed(); },
            [](Animator& a, const Value& v) { a.setSpeed(v.toFloat()); })
        .property(
            "controller", ValueType::ObjectRef,
            [](const Animator& a) { return a.controllerAsset(); },
            [](Animator& a, const Value& v) { a.setControllerAsset(v.toObject()); }, "TextAsset")
        .method("Play",
                [](Animator& a, const Value& v) {
                    if (v.holds<std::string>()) {
                        a.play(v.toString());
                    } else {
                        a.play(v.isNone() ? 0 : v.toInt());
                    }
                })
        .method("SetTrigger", [](Animator& a, const Value& v) { a.setTrigger(v.toString()); })
        .method("ResetTrigger", [](Animator& a, const Value& v) { a.resetTrigger(v.toString()); });
}

void registerParticleSystem(TypeRegistry& registry) {
    TypeInfo& info = registry.add<ParticleSystem>("ParticleSystem", "Behaviour")
                         .field("duration", &ParticleSystem::duration)
                         .field("looping", &ParticleSystem::looping)
                         .field("startDelay", &ParticleSystem::startDelay)
                         .field("emissionRate", &ParticleSystem::emissionRate)
                         .field("startLifetime", &ParticleSystem::startLifetime)
                         .field("startSize", &ParticleSystem::startSize)
                         .field("startColor", &ParticleSystem::startColor)
                         .field("startSpeed", &ParticleSystem::startSpeed)
                         .field("simulationSpeed", &ParticleSystem::simulationSpeed)
                         .field("playOnAwake", &ParticleSystem::playOnAwake)
                         .field("maxParticles", &ParticleSystem::maxParticles)
                         .field("bursts", &ParticleSystem::bursts)
                         .method("Play", [](ParticleSystem& p, const Value&) { p.play(); })
                         .method("Stop", [](ParticleSystem& p, const Value&) { p.stop(); })
                         .method("Clear", [](ParticleSystem& p, const Value&) { p.clear(); })
                         .info();
    // Colours read as colours ("#RRGGBB" in documents).
    for (auto& field : info.fields)
        if (field.name == "startColor") field.type = ValueType::Color;
}

}  // namespace

void registerAnimTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    TypeRegistry& registry = TypeRegistry::instance();
    registerAnimator(registry);
    registerParticleSystem(registry);
    registry.add<TimelineHolder>("TimelineHolder", "Behaviour")
        .field("timeline", &TimelineHolder::timeline, "Object");
}

}  // namespace engine
