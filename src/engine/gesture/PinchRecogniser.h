#pragma once

#include "engine/gesture/GestureRecogniser.h"

namespace engine::gesture {

// Two touches moving apart or together. It begins when the second touch is
// down and their distance has changed by the threshold (none by default: at
// once); every update that moves them is an executing update; it ends when
// a touch lifts.
class PinchRecogniser : public GestureRecogniser {
public:
    PinchRecogniser() : GestureRecogniser(GestureKind::Pinch, 2, 2) {}

    // Pixels the distance between the touches must change before it begins.
    float threshold() const { return threshold_; }
    void setThreshold(float pixels) { threshold_ = pixels < 0.0f ? 0.0f : pixels; }
    // Stretches every factor's distance from 1 (1: the fingers' own ratio).
    float zoomSpeed() const { return zoomSpeed_; }
    void setZoomSpeed(float speed) { zoomSpeed_ = speed; }

    // Factor by which the distance changed at the last update (greater than
    // 1 when the touches spread; 1 on the began update), and since it began.
    float scale() const { return scale_; }
    float totalScale() const { return totalScale_; }
    // Distance between the two touches in pixels at the last update.
    float spread() const { return spread_; }

protected:
    void evaluate(double now) override;
    void resetValues() override;

private:
    float distance() const;

    float threshold_ = 0.0f;
    float zoomSpeed_ = 1.0f;
    float scale_ = 1.0f;
    float totalScale_ = 1.0f;
    float spread_ = 0.0f;
    float startSpread_ = 0.0f;  // when the second touch came down
};

}  // namespace engine::gesture
