#pragma once

namespace engine {

// FrameTime facts of the current frame, written by the player loop.
// Inside a fixed step deltaTime() answers the fixed delta, as hooks expect.
class FrameTime {
public:
    static constexpr double kDefaultFixedDelta = 0.02;
    static constexpr double kMaximumDelta = 1.0 / 3.0;

    double deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    double unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double smoothDeltaTime() const { return smoothDeltaTime_; }
    double fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(double seconds) { fixedDeltaTime_ = seconds; }
    // Scaled game time since start-up; fixedTime() is the time of the last fixed step.
    double time() const { return inFixedStep_ ? fixedTime_ : time_; }
    double fixedTime() const { return fixedTime_; }
    double unscaledTime() const { return unscaledTime_; }
    double realtimeSinceStartup() const { return realtimeSinceStartup_; }
    double timeScale() const { return timeScale_; }
    // A longer frame counts as this long, so a stall cannot flood the fixed steps.
    double maximumDeltaTime() const { return maximumDeltaTime_; }
    void setMaximumDeltaTime(double seconds) { maximumDeltaTime_ = seconds; }
    void setTimeScale(double scale) { timeScale_ = scale < 0.0 ? 0.0 : scale; }
    long long frameCount() const { return frameCount_; }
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

    double deltaTime_ = 0.0;
    double unscaledDeltaTime_ = 0.0;
    double smoothDeltaTime_ = 0.0;
    double fixedDeltaTime_ = kDefaultFixedDelta;
    double time_ = 0.0;
    double fixedTime_ = 0.0;
    double unscaledTime_ = 0.0;
    double realtimeSinceStartup_ = 0.0;
    double timeScale_ = 1.0;
    double maximumDeltaTime_ = kMaximumDelta;
    double startReal_ = 0.0;
    double lastReal_ = 0.0;
    long long frameCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace engine
