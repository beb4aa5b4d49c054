// The script surface of the animation layer. Fields come from the type
// registry, so documents and scripts see the same names.
#include <optional>
#include <string>

#include "engine/anim/AnimBindings.h"
#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/lua/Lua.h"

namespace engine {
namespace {

// The wrappers only forward to the Animator, so what an unknown state or parameter name does is
// decided there. Play is registered twice, for a state name and for an integer hash, and both
// forms take an optional time. A script that leaves the time out gets 0, the start of the state,
// while 0.5 starts it halfway through.
void bindAnimator(lua::ClassRegistry& classes) {
    // The order of the chain matters: a doc call describes the entry just before it, and the first
    // one describes the class itself, so a method and its doc must move together. Only speed is
    // taken from the type registry here; another registered field would need its own
    // registeredField call.
    classes.define<Animator>("Animator")
        .doc("Plays the states of an animation controller, switched by its parameters.")
        .base<SwitchableComponent>()
        .registeredField("speed")
        .doc("How fast it plays (1 normal).")
        .method("Play", [](Animator& a, const std::string& state,
                           std::optional<float> time) { a.play(state, time.value_or(0.0f)); })
        .doc("Plays a state by name or hash, from a normalised time (0 to 1).",
             {"state", "normalizedTime"})
        .method("Play", [](Animator& a, int hash,
                           std::optional<float> time) { a.play(hash, time.value_or(0.0f)); })
        .method("SetTrigger", [](Animator& a, const std::string& n) { a.setTrigger(n); })
        .doc("Sets a trigger parameter.", {"name"})
        .method("ResetTrigger", [](Animator& a, const std::string& n) { a.resetTrigger(n); })
        .doc("Clears a trigger parameter.", {"name"})
        .method("SetBool", [](Animator& a, const std::string& n, bool v) { a.setBool(n, v); })
        .doc("Sets a true/false parameter.", {"name", "value"})
        .method("GetBool", [](const Animator& a, const std::string& n) { return a.getBool(n); })
        .doc("A true/false parameter.", {"name"})
        .method("SetFloat", [](Animator& a, const std::string& n, float v) { a.setFloat(n, v); })
        .doc("Sets a number parameter.", {"name", "value"})
        .method("GetFloat", [](const Animator& a, const std::string& n) { return a.getFloat(n); })
        .doc("A number parameter.", {"name"})
        .method("SetInteger", [](Animator& a, const std::string& n, int v) { a.setInteger(n, v); })
        .doc("Sets an integer parameter.", {"name", "value"})
        .method("GetInteger",
                [](const Animator& a, const std::string& n) { return a.getInteger(n); })
        .doc("An integer parameter.", {"name"});
}

// Unlike the Animator, the emitter takes its whole field list from the registry, and the describe
// calls then attach help text by field name. A name given to describe has to match a registered
// one, so renaming a field means changing it here too.
void bindParticles(lua::ClassRegistry& classes) {
    classes.define<ParticleEmitter>("ParticleEmitter")
        .doc("Emits and moves particles.")
        .base<SwitchableComponent>()
        .registeredFields()
        .describe("duration", "Seconds of one emission cycle.")
        .describe("loop", "True to start a new cycle at the end.")
        .describe("delay", "Seconds before it starts emitting.")
        .describe("rate", "Particles emitted per second.")
        .describe("lifetime", "Seconds a particle lives.")
        .describe("size", "A new particle's size.")
        .describe("color", "A new particle's colour.")
        .describe("speed", "A new particle's speed.")
        .describe("timeScale", "How fast it runs (1 normal).")
        .describe("autoPlay", "True to start playing when its object starts.")
        .describe("capacity", "The most particles alive at once.")
        .describe("bursts", "Extra emissions: (time in the cycle, count) pairs.")
        .property("playing", &ParticleEmitter::playing)
        .doc("True while it emits or particles live.")
        .property("stopped", &ParticleEmitter::stopped)
        .doc("True when stopped and no particle is left.")
        .property("count", &ParticleEmitter::count)
        .doc("How many particles live now.")
        .method("Play",
                [](ParticleEmitter& p, std::optional<bool> withChildren) {
                    // An omitted argument counts as true, so Play() and Play(true) both reach the
                    // children and only Play(false) stays with this emitter. Pause, Stop and Clear
                    // share this default.
                    p.play(withChildren.value_or(true));
                })
        .doc("Starts emitting (its children too unless false).", {"withChildren"})
        .method("Pause",
                [](ParticleEmitter& p, std::optional<bool> withChildren) {
                    p.pause(withChildren.value_or(true));
                })
        .doc("Freezes it (its children too unless false).", {"withChildren"})
        .method("Stop",
                [](ParticleEmitter& p, std::optional<bool> withChildren) {
                    // Live particles run out after a stop, so count can stay above 0 for a while;
                    // Clear is the call that removes them.
                    p.stop(withChildren.value_or(true));
                })
        .doc("Stops emitting; live particles run out (its children too unless false).",
             {"withChildren"})
        .method("Clear",
                [](ParticleEmitter& p, std::optional<bool> withChildren) {
                    p.clear(withChildren.value_or(true));
                })
        .doc("Removes every particle (its children too unless false).", {"withChildren"});
}

}  // namespace

// The types are registered first because both binders take fields from that registry, and fields
// that are not there yet could not be bound. Both then add to the class registry of the state
// passed in, so another script state needs its own call.
void AnimBindings::bind(lua::State& state) {
    registerAnimTypes();
    lua::ClassRegistry& classes = state.classes();
    bindAnimator(classes);
    bindParticles(classes);
}

}  // namespace engine
