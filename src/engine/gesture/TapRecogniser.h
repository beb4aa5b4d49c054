#pragma once

#include "engine/gesture/GestureRecogniser.h"

namespace engine::gesture {

// Touches put down and lifted again quickly without travelling: recognised
// (straight to ended) when the last one lifts. It fails once they have been
// down longer than the maximum time, one travels beyond the maximum
// distance, or more touches come than it follows. Its focus is where the
// last touches lifted.
class TapRecogniser : public GestureRecogniser {
public:
    static constexpr double kDefaultMaxDuration = 0.3;
    static constexpr float kDefaultMaxDistance = 20.0f;

    TapRecogniser() : GestureRecogniser(GestureKind::Tap, 1, 1) {}

    // Seconds from the first touch down to the last one up.
    double maxDuration() const { return maxDuration_; }
    void setMaxDuration(double seconds) { maxDuration_ = seconds; }
    // Pixels any touch may travel from where it came down.
    float maxDistance() const { return maxDistance_; }
    void setMaxDistance(float pixels) { maxDistance_ = pixels; }

    // How many touches made the last tap.
    int tapTouches() const { return tapTouches_; }

protected:
    void evaluate(double now) override;
    void touchOverflow() override { fail(); }
    void resetValues() override;

private:
    double maxDuration_ = kDefaultMaxDuration;
    float maxDistance_ = kDefaultMaxDistance;
    int tapTouches_ = 0;
    int seen_ = 0;
    double firstDown_ = -1.0;
};

}  // namespace engine::gesture
