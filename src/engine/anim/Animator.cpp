/*
 * Plays the states of a shared controller on one object: it advances time, calls the events passed
 * on the way, and then follows at most one transition. The controller holds the states,
 * transitions and parameter definitions; the animator holds its own parameter values, current
 * state and time. Each update runs advance, which calls fireEvents and then followTransition, and
 * enter is the one place that starts a state. Event handlers run in the middle of this and may
 * play another state or swap the controller, so the order of steps in advance matters.
 */
#include "engine/anim/Animator.h"

#include <cmath>

#include "engine/assets/TextFile.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Value.h"

namespace engine {
namespace {

// Events at time 0 belong to the state's start: the first window opens just before.
constexpr float kBeforeStart = -1e-6f;
// A very fast clip cannot call its events more often than this per frame.
constexpr int kMaxLoopsPerFrame = 64;

const char* kindName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

}  // namespace

void Animator::setController(std::shared_ptr<AnimatorController> controller) {
    controller_ = std::move(controller);
    reset();
}

// The asset is remembered even when it is no text file or fails to parse. In both cases the old
// controller is dropped, so the animator stops instead of playing on with the previous one.
void Animator::setControllerAsset(Ref<Object> asset) {
    controllerAsset_ = asset;
    auto* text = dynamic_cast<TextFile*>(asset.get());
    if (!text) {
        setController(nullptr);
        return;
    }
    try {
        setController(AnimatorController::shared(*text));
    } catch (const AnimatorError& e) {
        log::error("Animator on '{}': {}", sceneObject().name(), e.what());
        setController(nullptr);
    }
}

// values_ runs parallel to the controller's parameters, so one index serves both. A state of -1
// means nothing is playing. Since onEnable also calls this, values set while the component was
// disabled are lost.
void Animator::reset() {
    values_.clear();
    state_ = -1;
    if (!controller_) return;
    for (const AnimatorParameter& p : controller_->parameters())
        values_.push_back(p.defaultValue);
    enter(controller_->defaultState(), 0.0f);
}

void Animator::onEnable() {
    reset();
}

// Returns the index into values_, or -1 after logging a warning; setters then do nothing and
// getters give zero. Because bools and triggers are interchangeable here, setBool(name, true) on a
// trigger works like setTrigger.
int Animator::parameterIndex(std::string_view name, AnimatorParameterType type) const {
    const int index = controller_ ? controller_->findParameter(name) : -1;
    if (index < 0) {
        log::warning("Parameter '{}' does not exist.", name);
        return -1;
    }
    const AnimatorParameterType actual = controller_->parameters()[index].type;
    // Bools and triggers share the switch-like kind.
    const bool switchLike = [](AnimatorParameterType t) {
        return t == AnimatorParameterType::Bool || t == AnimatorParameterType::Trigger;
    }(actual);
    const bool askedSwitch =
        type == AnimatorParameterType::Bool || type == AnimatorParameterType::Trigger;
    if (actual != type && !(switchLike && askedSwitch)) {
        log::warning("Parameter '{}' is a {}, not a {}.", name, kindName(actual), kindName(type));
        return -1;
    }
    return index;
}

// Every kind of parameter is stored as a float, so integers are exact up to 16777216; 16777217
// would read back as 16777216.
void Animator::setInteger(std::string_view name, int value) {
    int i = parameterIndex(name, AnimatorParameterType::Int);
    if (i >= 0) values_[i] = static_cast<float>(value);
}

int Animator::getInteger(std::string_view name) const {
    int i = parameterIndex(name, AnimatorParameterType::Int);
    return i >= 0 ? static_cast<int>(values_[i]) : 0;
}

void Animator::setFloat(std::string_view name, float value) {
    int i = parameterIndex(name, AnimatorParameterType::Float);
    if (i >= 0) values_[i] = value;
}

float Animator::getFloat(std::string_view name) const {
    int i = parameterIndex(name, AnimatorParameterType::Float);
    return i >= 0 ? values_[i] : 0.0f;
}

void Animator::setBool(std::string_view name, bool value) {
    int i = parameterIndex(name, AnimatorParameterType::Bool);
    if (i >= 0) values_[i] = value ? 1.0f : 0.0f;
}

bool Animator::getBool(std::string_view name) const {
    int i = parameterIndex(name, AnimatorParameterType::Bool);
    return i >= 0 && values_[i] != 0.0f;
}

void Animator::setTrigger(std::string_view name) {
    int i = parameterIndex(name, AnimatorParameterType::Trigger);
    if (i >= 0) values_[i] = 1.0f;
}

void Animator::resetTrigger(std::string_view name) {
    int i = parameterIndex(name, AnimatorParameterType::Trigger);
    if (i >= 0) values_[i] = 0.0f;
}

bool Animator::hasParameter(std::string_view name) const {
    return controller_ && controller_->findParameter(name) >= 0;
}

void Animator::play(std::string_view stateName, float normalizedTime) {
    const int state = controller_ ? controller_->findState(stateName) : -1;
    if (state < 0) {
        log::warning("Animator on '{}' has no state '{}'", sceneObject().name(), stateName);
        return;
    }
    enter(state, normalizedTime);
}

void Animator::play(int stateHash, float normalizedTime) {
    const int state = controller_ ? controller_->findStateByHash(stateHash) : -1;
    if (state < 0) {
        log::warning("Animator on '{}' has no state with hash {}", sceneObject().name(), stateHash);
        return;
    }
    enter(state, normalizedTime);
}

void Animator::enter(int state, float normalizedTime) {
    state_ = state;
    time_ = normalizedTime * controller_->states()[state].clip->length();
    // Starting partway skips events at or before that point: 0.25 into a 2 second clip starts at
    // 0.5, and an event at exactly 0.5 is not called.
    eventsFrom_ = time_ > 0.0f ? time_ : kBeforeStart;
}

AnimatorPlayback Animator::currentPlayback(int layer) const {
    AnimatorPlayback info;
    if (layer != 0 || !controller_ || state_ < 0) return info;
    const AnimatorState& state = controller_->states()[state_];
    info.nameHash = state.nameHash;
    info.length = state.clip->length();
    info.loop = state.clip->isLooping();
    info.speed = state.speed;
    // Not wrapped for loops: 5 seconds into a 2 second clip gives 2.5, two full passes and a half.
    // A clip of zero length counts as finished once any time has passed, so an exit time of 1 can
    // still be met.
    info.normalizedTime = info.length > 0.0f ? time_ / info.length : (time_ > 0.0f ? 1.0f : 0.0f);
    return info;
}

std::string_view Animator::currentStateName(int layer) const {
    if (layer != 0 || !controller_ || state_ < 0) return {};
    return controller_->states()[state_].name;
}

std::vector<AnimationClip*> Animator::clips() const {
    return controller_ ? controller_->clips() : std::vector<AnimationClip*>{};
}

void Animator::update() {
    advance(static_cast<float>(Runtime::current().frameTime().delta()));
}

void Animator::advance(float seconds) {
    if (!controller_ || state_ < 0) return;
    // A handler may swap the controller. This reference keeps the old one alive until the call
    // ends and lets the check below notice the change.
    const std::shared_ptr<AnimatorController> keep = controller_;
    const AnimatorState& state = controller_->states()[state_];
    time_ += seconds * speed_ * state.speed;
    const float from = eventsFrom_;
    // Moved on before any handler runs, so that a handler calling play keeps the window enter sets
    // up for the new state.
    eventsFrom_ = time_;
    const int playing = state_;
    fireEvents(from, time_);
    // An event handler may have played another state or removed the object.
    if (state_ == playing && controller_ == keep) followTransition();
}

// Nothing is called when time stands still or runs backwards.
void Animator::fireEvents(float from, float to) {
    const AnimationClip& clip = *controller_->states()[state_].clip;
    if (clip.events().empty() || to <= from) return;
    const float length = clip.length();
    int firstLoop = 0, lastLoop = 0;
    if (clip.isLooping() && length > 0.0f) {
        // Time keeps growing across loops, and the search begins one loop early to catch events
        // timed past the clip's end. With length 2, an event at 2.5 and a window from 4.2 to 4.6,
        // it begins at loop 1, where 2 + 2.5 = 4.5 falls inside.
        firstLoop = std::max(0, static_cast<int>(std::floor(from / length)) - 1);
        lastLoop =
            std::min(static_cast<int>(std::floor(to / length)), firstLoop + kMaxLoopsPerFrame);
    }
    // Copied: a handler may add events to the shared clip.
    const std::vector<AnimationEvent> events = clip.events();
    Ref<Animator> self(this);
    for (int loop = firstLoop; loop <= lastLoop; ++loop) {
        for (const AnimationEvent& event : events) {
            const float at = loop * length + event.time;
            // The window leaves out its start and includes its end, so an event at 0.5 is called
            // in the step from 0.4 to 0.5 and not again from 0.5 to 0.6.
            if (at <= from || at > to) continue;
            sceneObject().sendMessage(event.functionName, Value(event.intParameter));
            if (!self || !isRunning()) return;
        }
    }
}

// Everything must hold at once. A transition with no conditions and no exit time holds
// immediately.
bool Animator::conditionsHold(const AnimatorTransition& transition) const {
    if (transition.hasExitTime && currentPlayback().normalizedTime < transition.exitTime)
        return false;
    for (const AnimatorCondition& c : transition.conditions) {
        const float value = values_[c.parameter];
        bool holds = false;
        switch (c.mode) {
            case ConditionMode::If:
                holds = value != 0.0f;
                break;
            case ConditionMode::IfNot:
                holds = value == 0.0f;
                break;
            case ConditionMode::Greater:
                holds = value > c.threshold;
                break;
            case ConditionMode::Less:
                holds = value < c.threshold;
                break;
            case ConditionMode::Equals:
                holds = value == c.threshold;
                break;
            case ConditionMode::NotEqual:
                holds = value != c.threshold;
                break;
        }
        if (!holds) return false;
    }
    return true;
}

void Animator::followTransition() {
    const AnimatorTransition* chosen = nullptr;
    // Transitions from any state come first, then those of the current state.
    for (int pass = 0; pass < 2 && !chosen; ++pass) {
        for (const AnimatorTransition& t : controller_->transitions()) {
            if ((pass == 0) != (t.from < 0)) continue;
            if (pass == 1 && t.from != state_) continue;
            // Without this, a bool that stays true would restart the state on every update.
            if (pass == 0 && t.to == state_ && !t.canTransitionToSelf) continue;
            if (conditionsHold(t)) {
                chosen = &t;
                break;
            }
        }
    }
    if (!chosen) return;
    // Only the chosen transition uses up its triggers; others stay set until a transition that
    // tests them is taken or they are reset. Bools keep their value.
    for (const AnimatorCondition& c : chosen->conditions)
        if (controller_->parameters()[c.parameter].type == AnimatorParameterType::Trigger)
            values_[c.parameter] = 0.0f;
    enter(chosen->to, 0.0f);
}

}  // namespace engine
