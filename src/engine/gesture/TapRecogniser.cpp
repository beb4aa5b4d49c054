#include "engine/gesture/TapRecogniser.h"

#include <glm/geometric.hpp>

namespace engine::gesture {
namespace {

// Frame times add up with rounding; a limit met to within this counts as met.
constexpr double kTimeSlack = 1e-6;

}  // namespace

void TapRecogniser::evaluate(double now) {
    if (firstDown_ < 0.0) firstDown_ = now;
    for (const Track& t : tracks()) {
        if (t.fresh) ++seen_;
        if (glm::distance(t.position, t.start) > maxDistance_ || t.cancelled) {
            fail();
            return;
        }
    }
    if (now - firstDown_ > maxDuration_ + kTimeSlack) {
        fail();
        return;
    }
    if (liveTouches() > 0) return;
    if (seen_ < minTouches()) {
        fail();
        return;
    }
    tapTouches_ = seen_;
    recognise();
}

void TapRecogniser::resetValues() {
    seen_ = 0;
    firstDown_ = -1.0;
}

}  // namespace engine::gesture
