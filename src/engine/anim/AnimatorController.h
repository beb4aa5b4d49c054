#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"
#include "engine/scene/Object.h"

namespace engine {

class TextFile;

enum class AnimatorParameterType { Int, Float, Bool, Trigger };

struct AnimatorParameter {
    std::string name;
    AnimatorParameterType type = AnimatorParameterType::Int;
    float defaultValue = 0.0f;  // bools and triggers: 0 or 1
};

enum class ConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
    int parameter = -1;  // index into the parameters
    ConditionMode mode = ConditionMode::If;
    float threshold = 0.0f;
};

struct AnimatorTransition {
    int from = -1;  // -1: from any state
    int to = -1;
    std::vector<AnimatorCondition> conditions;
    bool hasExitTime = false;
    float exitTime = 1.0f;  // normalised time of the source state
    bool canTransitionToSelf = false;
};

struct AnimatorState {
    std::string name;
    int nameHash = 0;
    AnimationClip* clip = nullptr;  // owned by the controller
    float speed = 1.0f;
};

class AnimatorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An animator asset: states, parameters with defaults, guarded transitions
// and a default state, read from JSON:
//   {"defaultState": "Idle",
//    "parameters": [{"name": "state", "type": "int", "default": 0}],
//    "states": [{"name": "Idle", "length": 1, "loop": true, "speed": 1,
//                "clip": "idle", "events": [{"time": 1, "function": "F", "int": 0}]}],
//    "transitions": [{"from": "Idle" or "any", "to": "Show", "hasExitTime": false,
//                     "exitTime": 1, "conditions": [{"parameter": "state",
//                     "mode": "equals", "threshold": 1}]}]}
// States naming the same clip share it; without "clip" a state has its own.
class AnimatorController : public Object {
public:
    // Throws AnimatorError with a readable message on malformed input.
    static std::shared_ptr<AnimatorController> parse(std::string_view json, std::string name = {});
    // The controller read from a bundle's text asset. Every animator given
    // the same asset shares one controller (and so its clips and their
    // run-time events) while any of them holds it. Throws like parse().
    static std::shared_ptr<AnimatorController> shared(const TextFile& asset);

    const std::vector<AnimatorState>& states() const { return states_; }
    const std::vector<AnimatorParameter>& parameters() const { return parameters_; }
    const std::vector<AnimatorTransition>& transitions() const { return transitions_; }
    int defaultState() const { return defaultState_; }
    std::vector<AnimationClip*> clips() const;

    // -1 when absent; hash 0 names the default state.
    int findState(std::string_view name) const;
    int findStateByHash(int hash) const;
    int findParameter(std::string_view name) const;

private:
    std::vector<AnimatorState> states_;
    std::vector<AnimatorParameter> parameters_;
    std::vector<AnimatorTransition> transitions_;
    std::vector<std::unique_ptr<AnimationClip>> clips_;
    int defaultState_ = 0;
};

// The hash that names a state in play calls and state facts.
int animatorStringToHash(std::string_view name);

}  // namespace engine
