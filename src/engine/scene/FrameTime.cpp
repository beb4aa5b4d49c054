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
    realtimeSinceStartup_ = realNow - startReal_;
    unscaledDeltaTime_ = std::min(elapsed, maximumDeltaTime_);
    deltaTime_ = unscaledDeltaTime_ * timeScale_;
    smoothDeltaTime_ = frameCount_ == 0
                           ? deltaTime_
                           : smoothDeltaTime_ + (deltaTime_ - smoothDeltaTime_) * kSmoothing;
    time_ += deltaTime_;
    unscaledTime_ += unscaledDeltaTime_;
    ++frameCount_;
}

void FrameTime::beginFixedStep() {
    fixedTime_ += fixedDeltaTime_;
    inFixedStep_ = true;
}

}  // namespace engine
