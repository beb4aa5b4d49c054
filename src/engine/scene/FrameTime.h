#pragma once

namespace engine {

// FrameTime facts of the current frame, written by the player loop.
// Inside a fixed step delta() answers the fixed delta, as hooks expect.
class FrameTime {
public:
    static constexpr double kDefaultFixedDelta = 0.02;
    static constexpr double kMaximumDelta = 1.0 / 3.0;

    double delta() const { return inFixedStep_ ? fixedStep_ : delta_; }
    double realDelta() const { return realDelta_; }
    double smoothDelta() const { return smoothDelta_; }
    double fixedStep() const { return fixedStep_; }
    void setFixedStep(double seconds) { fixedStep_ = seconds; }
    // Scaled game time since start-up; fixedElapsed() is the time of the last fixed step.
    double elapsed() const { return inFixedStep_ ? fixedElapsed_ : elapsed_; }
    double fixedElapsed() const { return fixedElapsed_; }
    double realElapsed() const { return realElapsed_; }
    double sinceStart() const { return sinceStart_; }
    double scale() const { return scale_; }
    // A longer frame counts as this long, so a stall cannot flood the fixed steps.
    double maxDelta() const { return maxDelta_; }
    void setMaxDelta(double seconds) { maxDelta_ = seconds; }
    void setScale(double scale) { scale_ = scale < 0.0 ? 0.0 : scale; }
    long long frame() const { return frame_; }
    bool inFixedStep() const { return inFixedStep_; }

private:
    friend class PlayerLoop;

    // Sets the start-up instant; the first frame measures from here.
    void start(double realNow) {
        startReal_ = realNow;
        lastReal_ = realNow;
    }
    // Starts a new frame from the real time now.
    void beginFrame(double realNow);
    void beginFixedStep();
    void endFixedStep() { inFixedStep_ = false; }

    double delta_ = 0.0;
    double realDelta_ = 0.0;
    double smoothDelta_ = 0.0;
    double fixedStep_ = kDefaultFixedDelta;
    double elapsed_ = 0.0;
    double fixedElapsed_ = 0.0;
    double realElapsed_ = 0.0;
    double sinceStart_ = 0.0;
    double scale_ = 1.0;
    double maxDelta_ = kMaximumDelta;
    double startReal_ = 0.0;
    double lastReal_ = 0.0;
    long long frame_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace engine
