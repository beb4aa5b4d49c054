#pragma once

#include "engine/gesture/GestureRecogniser.h"

namespace engine::gesture {

// Touches held still: it begins once they have been down for the minimum
// duration without travelling beyond the maximum distance, then follows
// them freely (executing updates when they move) and ends when fewer than
// the minimum stay down. Lifting or travelling earlier fails it.
class LongPressRecogniser : public GestureRecogniser {
public:
    static constexpr double kDefaultMinDuration = 0.5;
    static constexpr float kDefaultMaxDistance = 10.0f;

    LongPressRecogniser() : GestureRecogniser(GestureKind::LongPress, 1, 1) {}

    double minDuration() const { return minDuration_; }
    void setMinDuration(double seconds) { minDuration_ = seconds; }
    float maxDistance() const { return maxDistance_; }
    void setMaxDistance(float pixels) { maxDistance_ = pixels; }

protected:
    void evaluate(double now) override;
    void resetValues() override { heldSince_ = -1.0; }

private:
    double minDuration_ = kDefaultMinDuration;
    float maxDistance_ = kDefaultMaxDistance;
    double heldSince_ = -1.0;  // when the minimum number of touches was down
};

}  // namespace engine::gesture
