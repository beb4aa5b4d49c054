/*
 * Sums the touches' mean movement per tick, first in travel_ to decide the start, then in total_
 * for the handlers.
 */
#include "engine/gesture/PanRecogniser.h"

#include <glm/geometric.hpp>

namespace engine::gesture {

void PanRecogniser::evaluate(double) {
    const glm::vec2 step = meanMovement();
    if (running()) {
        if (anyCancelled()) {
            delta_ = glm::vec2(0.0f);
            cancel();
            return;
        }
        delta_ = step;
        total_ += step;
        if (liveTouches() < minTouches()) {
            end();
        } else if (anyMoved()) {
            execute();
        }
        return;
    }
    if (anyCancelled() || liveTouches() == 0) {
        fail();
        return;
    }
    travel_ += step;
    // travel_ is a net vector, so 6 px right then 6 px left counts as 0; anyMoved() keeps a
    // threshold of 0 from beginning on still touches.
    if (liveTouches() >= minTouches() && glm::length(travel_) >= threshold_ && anyMoved()) {
        delta_ = total_ = glm::vec2(0.0f);
        begin();
    }
}

void PanRecogniser::resetValues() {
    travel_ = delta_ = total_ = glm::vec2(0.0f);
}

}  // namespace engine::gesture
