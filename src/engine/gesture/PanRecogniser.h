#pragma once

#include "engine/gesture/GestureRecogniser.h"

namespace engine::gesture {

// Touches dragged together. It begins once their mean movement since they
// went down reaches the threshold; every update that moves them is an
// executing update; it ends when fewer than the minimum stay down.
class PanRecogniser : public GestureRecogniser {
public:
    static constexpr float kDefaultThreshold = 10.0f;

    PanRecogniser() : GestureRecogniser(GestureKind::Pan, 1, 10) {}

    // Pixels the touches must travel before the pan begins.
    float threshold() const { return threshold_; }
    void setThreshold(float pixels) { threshold_ = pixels < 0.0f ? 0.0f : pixels; }

    // Movement in pixels since the last update (zero on the began update),
    // and since it began.
    glm::vec2 delta() const { return delta_; }
    glm::vec2 total() const { return total_; }

protected:
    void evaluate(double now) override;
    void resetValues() override;

private:
    float threshold_ = kDefaultThreshold;
    glm::vec2 travel_{0.0f};  // before it began
    glm::vec2 delta_{0.0f};
    glm::vec2 total_{0.0f};
};

}  // namespace engine::gesture
