/*
 * Turns the distance between two touches into a factor per tick and a running product, rebasing
 * spread_ each time so that a factor covers just the change since the last evaluation.
 */
#include "engine/gesture/PinchRecogniser.h"

#include <cmath>

#include <glm/geometric.hpp>

namespace engine::gesture {
namespace {

// Below this the two touches are one point and no ratio is meaningful.
constexpr float kSmallestSpread = 1e-3f;

}  // namespace

float PinchRecogniser::distance() const {
    const auto& t = tracks();
    return t.size() < 2 ? 0.0f : glm::distance(t[0].position, t[1].position);
}

void PinchRecogniser::evaluate(double) {
    if (running()) {
        if (anyCancelled()) {
            scale_ = 1.0f;
            cancel();
            return;
        }
        const float now = distance();
        const float ratio = spread_ > kSmallestSpread ? now / spread_ : 1.0f;
        // With zoomSpeed_ 2, a spread going from 100 to 110 px has a ratio of 1.1 and gives a
        // factor of 1.2.
        scale_ = 1.0f + (ratio - 1.0f) * zoomSpeed_;
        totalScale_ *= scale_;
        spread_ = now;
        if (liveTouches() < minTouches()) {
            end();
        } else if (anyMoved()) {
            execute();
        }
        return;
    }
    if (anyCancelled() || liveTouches() < touchCount() || liveTouches() == 0) {
        fail();
        return;
    }
    if (touchCount() < 2) return;
    const float now = distance();
    if (startSpread_ <= 0.0f) startSpread_ = now;
    if (std::fabs(now - startSpread_) >= threshold_) {
        // Measuring starts here, so the change that used up the threshold does not show in the
        // factors.
        spread_ = now;
        scale_ = totalScale_ = 1.0f;
        begin();
    }
}

void PinchRecogniser::resetValues() {
    scale_ = totalScale_ = 1.0f;
    spread_ = startSpread_ = 0.0f;
}

}  // namespace engine::gesture
