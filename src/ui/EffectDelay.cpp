/*
 * Counts _timer down from delayTime and shows the children at zero; _done then keeps update idle
 * until restart().
 */
#include "ui/EffectDelay.h"

#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace city {

float EffectDelay::realNow() const {
    return static_cast<float>(engine::Runtime::current().frameTime().sinceStart());
}

void EffectDelay::setChildActive(bool value) {
    for (const auto& child : sceneObject().children())
        child->setActive(value);
}

// Real time is the distance from the previous reading, so start and restart set _lastTime;
// otherwise the first step would include time from before the count.
float EffectDelay::getDeltaTime() {
    if (!ignoreTimeScale) return static_cast<float>(engine::Runtime::current().frameTime().delta());
    const float now = realNow();
    const float delta = now - _lastTime;
    _lastTime = now;
    return delta;
}

void EffectDelay::start() {
    setChildActive(false);
    _timer = delayTime;
    _lastTime = realNow();
    // A zero or negative delay shows the children at once, without waiting for an update.
    if (delayTime <= 0.0f) {
        setChildActive(true);
        _done = true;
    }
}

void EffectDelay::update() {
    if (_done) return;
    _timer -= getDeltaTime();
    if (_timer <= 0.0f) {
        setChildActive(true);
        _done = true;
    }
}

void EffectDelay::restart() {
    _timer = delayTime;
    activeTool = true;
    _done = false;
    setChildActive(false);
    _lastTime = realNow();
}

}  // namespace city
