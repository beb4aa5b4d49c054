/*
 * Decides each tick whether held touches fail, begin or, once begun, update, cancel or end a long
 * press.
 */
#include "engine/gesture/LongPressRecogniser.h"

#include <glm/geometric.hpp>

namespace engine::gesture {
namespace {

constexpr double kTimeSlack = 1e-6;

}  // namespace

void LongPressRecogniser::evaluate(double now) {
    if (running()) {
        if (anyCancelled()) {
            cancel();
        } else if (liveTouches() < minTouches()) {
            end();
        } else if (anyMoved()) {
            execute();
        }
        return;
    }
    for (const Track& t : tracks()) {
        if (t.cancelled || t.lifted || glm::distance(t.position, t.start) > maxDistance_) {
            fail();
            return;
        }
    }
    if (liveTouches() < minTouches()) return;
    // Counts from when enough touches are down: with a minimum of two, a second finger at 0.3 s
    // makes a 0.5 s hold begin at 0.8 s.
    if (heldSince_ < 0.0) heldSince_ = now;
    if (now - heldSince_ + kTimeSlack >= minDuration_) begin();
}

}  // namespace engine::gesture
