#pragma once

#include "engine/gesture/GestureRecogniser.h"

namespace engine::gesture {

enum class SwipeDirection { None, Left, Right, Up, Down };

// One touch stroked across the screen: it begins at the first movement of
// at least the threshold, reports every move and ends when the touch lifts,
// telling the stroke's main direction and its speed.
class SwipeRecogniser : public GestureRecogniser {
public:
    static constexpr float kDefaultThreshold = 1.0f;
    static constexpr float kDefaultMinDistance = 50.0f;

    SwipeRecogniser() : GestureRecogniser(GestureKind::Swipe, 1, 1) {}

    float threshold() const { return threshold_; }
    void setThreshold(float pixels) { threshold_ = pixels; }
    // A stroke shorter than this in pixels has no direction.
    float minDistance() const { return minDistance_; }
    void setMinDistance(float pixels) { minDistance_ = pixels; }

    // The touch's position, in screen pixels unless the owner set its own
    // coordinates: after setPosition(p) it reads p plus the movement since.
    glm::vec2 position() const { return position_; }
    void setPosition(glm::vec2 position) { position_ = position; }
    // Movement since the last update, and its speed in pixels per second.
    glm::vec2 delta() const { return delta_; }
    glm::vec2 velocity() const { return velocity_; }
    // The main direction of the stroke from where the touch came down (y up),
    // decided when it ends.
    SwipeDirection direction() const { return direction_; }

protected:
    void evaluate(double now) override;
    void resetValues() override;

private:
    float threshold_ = kDefaultThreshold;
    float minDistance_ = kDefaultMinDistance;
    glm::vec2 position_{0.0f};
    glm::vec2 delta_{0.0f};
    glm::vec2 velocity_{0.0f};
    SwipeDirection direction_ = SwipeDirection::None;
    double lastTime_ = -1.0;
};

}  // namespace engine::gesture
