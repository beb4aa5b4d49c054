#pragma once

#include <memory>
#include <vector>

#include "core/startup/Manager.h"
#include "core/timers/TimerInfo.h"

namespace city {

// Ticks its entries once per interval of game time, in registration order.
// Starts itself at its first frame with the build's interval.
class TimerManager : public Manager {
public:
    using TimerInfoPtr = std::shared_ptr<TimerInfo>;

    // Runs the entries now and then every `value` seconds.
    void StartTimer(float value);
    void StopTimer();
    bool isRunning() const { return running_; }
    float Interval() const { return interval_; }
    void setInterval(float value) { interval_ = value; }

    void AddTimerEvent(const TimerInfoPtr& info);
    // Marks a listed entry; it is dropped after the next run.
    void RemoveTimerEvent(const TimerInfoPtr& info);
    void StopTimerEvent(const TimerInfoPtr& info);
    void ResumeTimerEvent(const TimerInfoPtr& info);
    const std::vector<TimerInfoPtr>& objects() const { return objects_; }

    // One tick of every entry that is neither stopped nor deleted.
    void Run();

    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    TimerInfo* listed(const TimerInfoPtr& info) const;

    float interval_ = 0.0f;
    bool running_ = false;
    double nextRun_ = 0.0;
    std::vector<TimerInfoPtr> objects_;
};

}  // namespace city
