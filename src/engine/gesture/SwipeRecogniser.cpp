/*
 * Follows a single touch tick by tick: the distance from its start decides when the swipe begins,
 * each step then feeds position, delta and velocity, and the lift settles the direction.
 */
#include "engine/gesture/SwipeRecogniser.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace engine::gesture {
namespace {

SwipeDirection directionOf(glm::vec2 stroke, float minDistance) {
    if (glm::length(stroke) < minDistance) return SwipeDirection::None;
    // The longer axis wins: a stroke of (40, -60) is about 72 px long and reads Down.
    if (std::fabs(stroke.x) >= std::fabs(stroke.y))
        return stroke.x > 0.0f ? SwipeDirection::Right : SwipeDirection::Left;
    return stroke.y > 0.0f ? SwipeDirection::Up : SwipeDirection::Down;
}

}  // namespace

void SwipeRecogniser::evaluate(double now) {
    const Track& touch = tracks().front();
    const glm::vec2 step = touch.fresh ? glm::vec2(0.0f) : touch.position - touch.previous;
    const double elapsed = lastTime_ < 0.0 ? 0.0 : now - lastTime_;
    // Kept up to date before the swipe begins too, so the first running tick divides by one tick's
    // time, not by the time since touch down.
    lastTime_ = now;
    if (running()) {
        if (touch.cancelled) {
            cancel();
            return;
        }
        position_ += step;
        delta_ = step;
        if (elapsed > 0.0) velocity_ = step / static_cast<float>(elapsed);
        if (touch.lifted) {
            direction_ = directionOf(touch.position - touch.start, minDistance_);
            end();
        } else if (step != glm::vec2(0.0f)) {
            execute();
        }
        return;
    }
    if (touch.cancelled || touch.lifted) {
        fail();
        return;
    }
    if (!touch.fresh && glm::length(touch.position - touch.start) >= threshold_ &&
        step != glm::vec2(0.0f)) {
        position_ = touch.position;
        delta_ = velocity_ = glm::vec2(0.0f);
        direction_ = SwipeDirection::None;
        begin();
    }
}

// position_ and direction_ keep their last values, readable until the next swipe begins.
void SwipeRecogniser::resetValues() {
    delta_ = velocity_ = glm::vec2(0.0f);
    lastTime_ = -1.0;
}

}  // namespace engine::gesture
