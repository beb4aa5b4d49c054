/*
 * Turns real clock readings into the frame's clamped, scaled and smoothed deltas and adds them to
 * the running totals.
 */
#include "engine/scene/FrameTime.h"

#include <algorithm>

namespace engine {
namespace {

// Weight of the newest frame in the smoothed delta.
constexpr double kSmoothing = 0.2;

}  // namespace

void FrameTime::beginFrame(double realNow) {
    const double elapsed = std::max(0.0, realNow - lastReal_);
    lastReal_ = realNow;
    sinceStart_ = realNow - startReal_;
    realDelta_ = std::min(elapsed, maxDelta_);
    delta_ = realDelta_ * scale_;
    // The first frame seeds the average; later, an average of 0.010 and a delta of 0.020 give
    // 0.012.
    smoothDelta_ = frame_ == 0 ? delta_ : smoothDelta_ + (delta_ - smoothDelta_) * kSmoothing;
    elapsed_ += delta_;
    realElapsed_ += realDelta_;
    ++frame_;
}

void FrameTime::beginFixedStep() {
    fixedElapsed_ += fixedStep_;
    inFixedStep_ = true;
}

}  // namespace engine
