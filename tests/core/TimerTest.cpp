/*
 * Checks when TimerManager calls its targets and how entries are added, paused and removed. A
 * TimerInfo ties a name to an ITimerBehaviour and counts its own ticks. Time-based tests advance
 * the clock with step(), while the others call Run() directly to get exactly one round of ticks.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CoreFixture.h"
#include "core/timers/TimerManager.h"
#include "engine/scene/SceneObject.h"

namespace city::test {
namespace {

struct Counter : ITimerBehaviour {
    void TimerUpdate() override { ++ticks; }
    int ticks = 0;
};

class TimerTest : public CoreFixture {
protected:
    TimerTest()
        : timers_(engine::SceneObject::create("GameManager").addComponent<TimerManager>()) {}

    std::shared_ptr<TimerInfo> add(Counter& counter) {
        auto info = std::make_shared<TimerInfo>("Counter", counter);
        timers_.AddTimerEvent(info);
        return info;
    }

    TimerManager& timers_;
};

TEST_F(TimerTest, StartsAtTheFirstFrameAndTicksOncePerInterval) {
    Counter counter;
    auto info = add(counter);
    step(1, 0.25);
    EXPECT_TRUE(timers_.isRunning());
    EXPECT_FLOAT_EQ(timers_.Interval(), 1.0f);
    // The first tick comes with the start itself. The next needs four frames of 0.25 s, and the
    // eight after that add two more, giving 4.
    EXPECT_EQ(counter.ticks, 1);
    step(3, 0.25);
    EXPECT_EQ(counter.ticks, 1);
    step(1, 0.25);
    EXPECT_EQ(counter.ticks, 2);
    step(8, 0.25);
    EXPECT_EQ(counter.ticks, 4);
    EXPECT_EQ(info->tick, 4);
}

TEST_F(TimerTest, StoppedEntriesSkipAndResumeFromTheNextRun) {
    step();
    Counter a, b;
    auto infoA = add(a);
    auto infoB = add(b);
    timers_.Run();
    timers_.StopTimerEvent(infoA);
    timers_.Run();
    timers_.Run();
    timers_.ResumeTimerEvent(infoA);
    timers_.Run();
    // Of the four runs, a takes part in the first and the last.
    EXPECT_EQ(a.ticks, 2);
    EXPECT_EQ(b.ticks, 4);
    EXPECT_EQ(infoA->tick, 2);
}

TEST_F(TimerTest, RemovedEntriesAreGoneAfterTheNextRun) {
    step();
    Counter a, b;
    auto infoA = add(a);
    auto infoB = add(b);
    timers_.RemoveTimerEvent(infoA);
    // Removal only marks the entry. The next Run() drops it without ticking it.
    EXPECT_EQ(timers_.objects().size(), 2u);
    timers_.Run();
    EXPECT_EQ(timers_.objects(), std::vector<std::shared_ptr<TimerInfo>>{infoB});
    EXPECT_EQ(a.ticks, 0);
    // infoB is already listed, so adding it again has no effect.
    timers_.AddTimerEvent(infoB);
    EXPECT_EQ(timers_.objects().size(), 1u);
}

TEST_F(TimerTest, StoppedTimerCallsNothingUntilStartedAgain) {
    Counter counter;
    add(counter);
    step();
    timers_.StopTimer();
    step(10, 0.25);
    EXPECT_EQ(counter.ticks, 1);
    timers_.StartTimer(0.5f);
    // StartTimer() ticks at once; the four frames below cover 1.0 s, two intervals of 0.5 s, and
    // bring the count to 4.
    EXPECT_EQ(counter.ticks, 2);
    step(4, 0.25);
    EXPECT_EQ(counter.ticks, 4);
}

struct ComponentCounter : engine::SwitchableComponent, ITimerBehaviour {
    void TimerUpdate() override { ++ticks; }
    unsigned frameHooks() const override { return 0; }
    int ticks = 0;
};

TEST_F(TimerTest, DestroyedComponentTargetsAreSkipped) {
    step();
    engine::SceneObject& object = engine::SceneObject::create("target");
    auto& target = object.addComponent<ComponentCounter>();
    auto info = std::make_shared<TimerInfo>("ComponentCounter", target);
    timers_.AddTimerEvent(info);
    timers_.Run();
    engine::destroyNow(object);
    timers_.Run();
    // The target is gone and must not be read, so the entry's own count shows that the second run
    // skipped it.
    EXPECT_EQ(info->tick, 1);
}

}  // namespace
}  // namespace city::test
