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

void bindAnimator(lua::ClassRegistry& classes) {
    classes.define<Animator>("Animator")
        .base<SwitchableComponent>()
        .property("speed", &Animator::speed, &Animator::setSpeed)
        .method("Play", [](Animator& a, const std::string& state,
                           std::optional<float> time) { a.play(state, time.value_or(0.0f)); })
        .method("Play", [](Animator& a, int hash,
                           std::optional<float> time) { a.play(hash, time.value_or(0.0f)); })
        .method("SetTrigger", [](Animator& a, const std::string& n) { a.setTrigger(n); })
        .method("ResetTrigger", [](Animator& a, const std::string& n) { a.resetTrigger(n); })
        .method("SetBool", [](Animator& a, const std::string& n, bool v) { a.setBool(n, v); })
        .method("GetBool", [](const Animator& a, const std::string& n) { return a.getBool(n); })
        .method("SetFloat", [](Animator& a, const std::string& n, float v) { a.setFloat(n, v); })
        .method("GetFloat", [](const Animator& a, const std::string& n) { return a.getFloat(n); })
        .method("SetInteger", [](Animator& a, const std::string& n, int v) { a.setInteger(n, v); })
        .method("GetInteger",
                [](const Animator& a, const std::string& n) { return a.getInteger(n); });
}

void bindParticles(lua::ClassRegistry& classes) {
    classes.define<ParticleEmitter>("ParticleEmitter")
        .base<SwitchableComponent>()
        .registeredFields()
        .property("playing", &ParticleEmitter::playing)
        .property("stopped", &ParticleEmitter::stopped)
        .property("count", &ParticleEmitter::count)
        .method("Play",
                [](ParticleEmitter& p, std::optional<bool> withChildren) {
                    p.play(withChildren.value_or(true));
                })
        .method("Pause",
                [](ParticleEmitter& p, std::optional<bool> withChildren) {
                    p.pause(withChildren.value_or(true));
                })
        .method("Stop",
                [](ParticleEmitter& p, std::optional<bool> withChildren) {
                    p.stop(withChildren.value_or(true));
                })
        .method("Clear", [](ParticleEmitter& p, std::optional<bool> withChildren) {
            p.clear(withChildren.value_or(true));
        });
}

}  // namespace

void AnimBindings::bind(lua::State& state) {
    registerAnimTypes();
    lua::ClassRegistry& classes = state.classes();
    bindAnimator(classes);
    bindParticles(classes);
}

}  // namespace engine
