/*
 * Checks that a sequence runs its appended tweens, pauses and callbacks in order while a test
 * ticks a TweenRunner by chosen amounts. The fixture's tweens read and write one shared float, so
 * a later tween carries on from where an earlier one left it. A test appends the parts, plays the
 * sequence, then compares the float and a list of event names. Other cases cover appending during
 * playback, taking a tween over from the runner, and ending a sequence early.
 */
#include "engine/tween/Sequence.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/tween/TweenRunner.h"
#include "engine/tween/ValueTween.h"

namespace engine::tween {
namespace {

class SequenceTest : public ::testing::Test {
protected:
    // The tween is built but not played, because a sequence is meant to drive it. Its lambdas hold
    // the fixture's this pointer and so share the one value.
    std::shared_ptr<FloatTween> to(float end, float duration) {
        return std::make_shared<FloatTween>([this] { return value; },
                                            [this](const float& v) { value = v; }, end, duration);
    }

    TweenRunner runner;
    float value = 1.0f;
    std::vector<std::string> events;
};

TEST_F(SequenceTest, PressAndReleasePlayOneAfterTheOther) {
    auto down = to(0.8f, 0.05f);
    auto up = to(1.0f, 0.05f);
    down->onComplete([&] { events.push_back("down"); });
    up->onComplete([&] { events.push_back("up"); });
    auto sequence = std::make_shared<Sequence>();
    sequence->append(down).append(up);
    sequence->onComplete([&] { events.push_back("all"); });
    EXPECT_FLOAT_EQ(sequence->duration(), 0.1f);
    runner.play(sequence);

    // Half of the 0.05 s press: 1.0 + (0.8 - 1.0) / 2 = 0.9.
    runner.tick(0.025f);
    EXPECT_FLOAT_EQ(value, 0.9f);
    runner.tick(0.025f);
    EXPECT_FLOAT_EQ(value, 0.8f);
    EXPECT_EQ(events, std::vector<std::string>{"down"});
    // Had the release read its start when it was appended, it would run from 1.0 to 1.0 and show
    // 1.0 here instead of 0.9.
    runner.tick(0.025f);
    EXPECT_FLOAT_EQ(value, 0.9f) << "the release starts from where the press ended";
    EXPECT_TRUE(sequence->isActive());
    runner.tick(0.025f);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"down", "up", "all"}));
    EXPECT_TRUE(sequence->isComplete());
}

TEST_F(SequenceTest, CallbacksAndIntervalsFireAtTheirPlace) {
    auto sequence = std::make_shared<Sequence>();
    sequence->appendCallback([&] { events.push_back("start"); })
        .appendInterval(0.5f)
        .appendCallback([&] { events.push_back("half"); })
        .append(to(3.0f, 0.5f))
        .appendCallback([&] { events.push_back("end"); });
    runner.play(sequence);
    runner.tick(0.25f);
    EXPECT_EQ(events, std::vector<std::string>{"start"});
    EXPECT_EQ(value, 1.0f);
    runner.tick(0.25f);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "half"}));
    runner.tick(0.25f);
    EXPECT_FLOAT_EQ(value, 2.0f);
    // 0.75 s have passed, so this tick reaches 1.05 s of a 1.0 s sequence; the end value is then
    // compared exactly.
    runner.tick(0.3f);  // overshooting the end still lands on it
    EXPECT_EQ(value, 3.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"start", "half", "end"}));
}

TEST_F(SequenceTest, ACallbackMayAppendToItsRunningSequence) {
    auto sequence = std::make_shared<Sequence>();
    // Capturing the shared pointer by reference keeps the sequence from owning itself through its
    // own callback.
    sequence->appendCallback([&] {
        events.push_back("first");
        // The sequence is in the middle of running this callback when its list of parts grows, so
        // it must not rely on a reference into that list after the call. The new callbacks land
        // behind the 0.5 s interval, giving 1 + 20 = 21 events at the end.
        for (int i = 0; i < 20; ++i)
            sequence->appendCallback([&] { events.push_back("late"); });
    });
    sequence->appendInterval(0.5f);
    runner.play(sequence);
    runner.tick(0.25f);
    EXPECT_EQ(events, std::vector<std::string>{"first"});
    runner.tick(0.25f);
    EXPECT_EQ(events.size(), 21u);
    EXPECT_TRUE(sequence->isComplete());
}

TEST_F(SequenceTest, ANestedDelayCountsAndTheRunnerLeavesNestedTweensAlone) {
    auto late = to(2.0f, 0.5f);
    late->setDelay(0.5f);
    runner.play(late);  // appending takes it over from the runner
    auto sequence = std::make_shared<Sequence>();
    sequence->append(late);
    runner.play(sequence);
    // The nested delay counts as playing time: 0.5 s delay + 0.5 s movement.
    EXPECT_FLOAT_EQ(sequence->duration(), 1.0f);
    EXPECT_EQ(runner.playingCount(), 1);
    runner.tick(0.5f);
    EXPECT_EQ(value, 1.0f);
    // Halfway through the movement that follows the delay: 1.0 + (2.0 - 1.0) / 2 = 1.5.
    runner.tick(0.25f);
    EXPECT_FLOAT_EQ(value, 1.5f);
}

TEST_F(SequenceTest, CompletingQuietlyOrKillingReachesTheNestedTweens) {
    for (bool kill : {false, true}) {
        SCOPED_TRACE(kill);
        value = 1.0f;
        events.clear();
        auto first = to(5.0f, 1.0f);
        auto second = to(9.0f, 1.0f);
        // Three callbacks hold copies, so the count is 4 until they are destroyed. The tweens and
        // the sequence are still in scope at the final check, so a count of 1 shows that ending
        // them released the callbacks.
        auto held = std::make_shared<int>();
        first->onComplete([&, held] { events.push_back("first"); });
        second->onComplete([&, held] { events.push_back("second"); });
        auto sequence = std::make_shared<Sequence>();
        sequence->append(first).append(second).appendCallback(
            [&, held] { events.push_back("callback"); });
        runner.play(sequence);
        runner.tick(0.5f);
        if (kill) {
            sequence->kill();
            // The first tween stops halfway from 1 to 5. The second has not begun to move, yet it
            // must be killed as well.
            EXPECT_FLOAT_EQ(value, 3.0f);
            EXPECT_TRUE(first->isKilled());
            EXPECT_TRUE(second->isKilled());
        } else {
            sequence->complete(false);
            // Completing runs on through the tween that had not begun, so the value is the second
            // end, not the first.
            EXPECT_EQ(value, 9.0f);
            EXPECT_TRUE(second->isComplete());
        }
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(held.use_count(), 1) << "nested callbacks are released";
    }
}

TEST_F(SequenceTest, CompletingWithCallbacksRunsThemInOrder) {
    auto sequence = std::make_shared<Sequence>();
    auto first = to(5.0f, 1.0f);
    first->onComplete([&] { events.push_back("first"); });
    sequence->append(first).appendCallback([&] { events.push_back("callback"); });
    sequence->append(to(7.0f, 1.0f));
    sequence->onComplete([&] { events.push_back("sequence"); });
    runner.play(sequence);
    // The sequence counts as one, whatever it holds. Passing true completes it before it ends, so
    // the last tween's 7.0 is reached and the callback between the two tweens keeps its place.
    EXPECT_EQ(runner.killAll(true), 1);
    EXPECT_EQ(value, 7.0f);
    EXPECT_EQ(events, (std::vector<std::string>{"first", "callback", "sequence"}));
}

}  // namespace
}  // namespace engine::tween
