#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/anim/AnimatorPlayback.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {

// Plays an animator controller on one layer: advances the current state by
// the scaled frame time, calls the clip events it passes on the object's
// components by name, then follows the first transition whose conditions
// hold. Enabling restarts from the default state with default parameters.
class Animator : public SwitchableComponent {
public:
    const std::shared_ptr<AnimatorController>& controller() const { return controller_; }
    void setController(std::shared_ptr<AnimatorController> controller);
    // The text asset the controller was read from (template field "controller").
    const Ref<Object>& controllerAsset() const { return controllerAsset_; }
    // Reads the controller from a text asset; a malformed one is logged and
    // leaves the animator without a controller.
    void setControllerAsset(Ref<Object> asset);

    // Playback speed of the whole animator (states have their own on top).
    float speed() const { return speed_; }
    void setSpeed(float speed) { speed_ = speed; }

    // Parameters by name; a missing name or a kind mismatch logs a warning.
    void setInteger(std::string_view name, int value);
    int getInteger(std::string_view name) const;
    void setFloat(std::string_view name, float value);
    float getFloat(std::string_view name) const;
    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool hasParameter(std::string_view name) const;

    // Starts a state at a normalised time; hash 0 is the default state.
    void play(std::string_view stateName, float normalizedTime = 0.0f);
    void play(int stateHash, float normalizedTime = 0.0f);

    // Only layer 0 exists; other layers answer an empty record.
    AnimatorPlayback currentPlayback(int layer = 0) const;
    // The name of the state playing on the layer; empty without a controller
    // or on a layer other than 0. Its normalised time is currentPlayback's.
    std::string_view currentStateName(int layer = 0) const;
    // The controller's clips (empty without a controller).
    std::vector<AnimationClip*> clips() const;

    // Advances by `seconds` of game time (the frame's update does this).
    void advance(float seconds);

    void onEnable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    int parameterIndex(std::string_view name, AnimatorParameterType type) const;
    void enter(int state, float normalizedTime);
    void fireEvents(float from, float to);
    bool conditionsHold(const AnimatorTransition& transition) const;
    void followTransition();
    void reset();

    std::shared_ptr<AnimatorController> controller_;
    Ref<Object> controllerAsset_;
    std::vector<float> values_;  // one per parameter
    float speed_ = 1.0f;
    int state_ = -1;
    float time_ = 0.0f;        // seconds into the current state
    float eventsFrom_ = 0.0f;  // events after this time are still due
};

}  // namespace engine
