/*
 * Pins down how tweens behave when driven by a runner that is ticked by hand: timing, delays, end
 * values, callbacks, and the ways of ending. Most cases animate a float in the fixture through a
 * getter and setter, set options after playing but before the first tick, then compare the float
 * and callback counts after known steps. Later cases cover exceptions, which are logged during a
 * tick but reach a caller who completes or kills directly. The last ones cover angles that turn
 * the short way and blend tweens that add their changes to a shared value.
 */
#include "engine/tween/Tween.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/scene/Log.h"
#include "engine/tween/BlendTween.h"
#include "engine/tween/EulerTween.h"
#include "engine/tween/Sequence.h"
#include "engine/tween/TweenRunner.h"
#include "engine/tween/ValueTween.h"

namespace engine::tween {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A value animated through getter and setter, plus a runner ticked by hand.
class TweenTest : public ::testing::Test {
protected:
    // The tween is already playing when it is returned. Options can still be chained onto it,
    // because the start value is not taken until a tick.
    std::shared_ptr<FloatTween> floatTo(float end, float duration) {
        return runner.play(std::make_shared<FloatTween>(
            [this] { return value; }, [this](const float& v) { value = v; }, end, duration));
    }
    void ticks(int count, float seconds = kFrame) {
        for (int i = 0; i < count; ++i)
            runner.tick(seconds);
    }

    TweenRunner runner;
    float value = 0.0f;
};

TEST_F(TweenTest, EveryEaseLandsExactlyOnTheEndValueAndCompletesOnce) {
    // Walking the enum as integers needs its values to be contiguous from kFirstEase to kLastEase.
    for (int i = static_cast<int>(kFirstEase); i <= static_cast<int>(kLastEase); ++i) {
        SCOPED_TRACE(i);
        value = 3.0f;
        int updates = 0;
        int completions = 0;
        auto tween = floatTo(-7.25f, 0.49f);
        tween->setEase(static_cast<Ease>(i));
        tween->onUpdate([&] { ++updates; }).onComplete([&] { ++completions; });
        // 29 frames make about 0.483 s, just short of the 0.49 s length.
        ticks(29);
        EXPECT_TRUE(tween->isActive());
        EXPECT_EQ(completions, 0);
        // The 31st frame is there to show that an ended tween gets no further update.
        ticks(2);  // the 30th frame passes 0.49 s
        EXPECT_EQ(value, -7.25f);
        EXPECT_TRUE(tween->isComplete());
        EXPECT_EQ(completions, 1);
        EXPECT_EQ(updates, 30) << "one update per frame until the end, none after";
        EXPECT_EQ(runner.playingCount(), 0);
    }
}

TEST_F(TweenTest, LinearValueFollowsTime) {
    // No ease is set, so this also fixes linear as the default: 0.25 s of 1 s gives a quarter of
    // 10.
    auto tween = floatTo(10.0f, 1.0f);
    runner.tick(0.25f);
    EXPECT_FLOAT_EQ(value, 2.5f);
    runner.tick(0.5f);
    EXPECT_FLOAT_EQ(value, 7.5f);
    EXPECT_FLOAT_EQ(tween->progress(), 0.75f);
    runner.tick(10.0f);
    EXPECT_EQ(value, 10.0f);
}

TEST_F(TweenTest, DelayHoldsTheValueAndTheStartIsTakenWhenItEnds) {
    auto tween = floatTo(10.0f, 1.0f);
    tween->setDelay(0.5f);
    runner.tick(0.25f);
    EXPECT_EQ(value, 0.0f);
    EXPECT_FALSE(tween->hasStarted());
    value = 4.0f;  // changed by someone else during the delay
    // The two ticks add up to exactly the 0.5 s delay, so the tween starts with no time left over
    // and the value stays at 4.
    runner.tick(0.25f);
    EXPECT_TRUE(tween->hasStarted());
    EXPECT_EQ(tween->startValue(), 4.0f);
    // Halfway from the 4.0 taken after the delay: 4 + (10 - 4) / 2 = 7. A start of 0 taken at play
    // time would give 5.
    runner.tick(0.5f);
    EXPECT_FLOAT_EQ(value, 7.0f);
    runner.tick(0.5f);
    EXPECT_EQ(value, 10.0f);
}

TEST_F(TweenTest, FixedStartRelativeEndAndSnapping) {
    value = 100.0f;
    auto fromTween = floatTo(10.0f, 1.0f);
    // The fixed start replaces the current 100, so the midpoint is 2 + (10 - 2) / 2 = 6.
    fromTween->from(2.0f);
    runner.tick(0.5f);
    EXPECT_FLOAT_EQ(value, 6.0f);
    // Without this the unfinished tween would keep writing to the value that the next two parts
    // use.
    fromTween->kill();

    value = 100.0f;
    auto relative = floatTo(-10.0f, 1.0f);
    // The end now counts from the start value: 100 + (-10) = 90.
    relative->setRelative(true);
    runner.tick(1.0f);
    EXPECT_EQ(value, 90.0f);

    value = 0.0f;
    auto snapped = floatTo(3.0f, 1.0f);
    snapped->setSnapping(true);
    // Unsnapped, the values would run 0.3, 0.6, 0.9 and so on, so nearly all steps would fail the
    // check.
    for (int i = 0; i < 10; ++i) {
        runner.tick(0.1f);
        EXPECT_EQ(value, std::round(value)) << "step " << i;
    }
    EXPECT_EQ(value, 3.0f);
}

TEST_F(TweenTest, VectorTweensMoveEveryComponent) {
    glm::vec3 position{1.0f, 2.0f, 3.0f};
    auto tween = runner.play(std::make_shared<Vector3Tween>(
        [&] { return position; }, [&](const glm::vec3& v) { position = v; },
        glm::vec3{3.0f, -2.0f, 3.0f}, 2.0f));
    runner.tick(1.0f);
    EXPECT_FLOAT_EQ(position.x, 2.0f);
    EXPECT_FLOAT_EQ(position.y, 0.0f);
    EXPECT_FLOAT_EQ(position.z, 3.0f);
    EXPECT_EQ(tween->value(), position);

    glm::vec2 point{0.0f, 0.0f};
    runner.play(std::make_shared<Vector2Tween>([&] { return point; },
                                               [&](const glm::vec2& v) { point = v; },
                                               glm::vec2{4.0f, 8.0f}, 1.0f));
    runner.tick(0.25f);
    // A quarter of 4 and of 8 is exact in binary floating point, so exact comparison works here.
    EXPECT_EQ(point, glm::vec2(1.0f, 2.0f));
}

TEST_F(TweenTest, CompleteJumpsToTheEndWithOrWithoutCallbacks) {
    for (bool withCallbacks : {true, false}) {
        SCOPED_TRACE(withCallbacks);
        value = 0.0f;
        int updates = 0;
        int completions = 0;
        auto tween = floatTo(5.0f, 1.0f);
        tween->setDelay(1.0f).onUpdate([&] { ++updates; }).onComplete([&] { ++completions; });
        runner.tick(0.1f);  // still in its delay: completing takes the start first
        tween->complete(withCallbacks);
        EXPECT_EQ(value, 5.0f);
        EXPECT_TRUE(tween->isComplete());
        // Completing with callbacks reports one update for the jump and then one completion;
        // completing quietly moves the value but reports neither.
        EXPECT_EQ(updates, withCallbacks ? 1 : 0);
        EXPECT_EQ(completions, withCallbacks ? 1 : 0);
        // In the quiet round this asks for callbacks on a tween that ended without them, and they
        // must not be made up for afterwards.
        tween->complete(true);
        EXPECT_EQ(completions, withCallbacks ? 1 : 0) << "an ended tween stays ended";
        runner.tick(0.1f);
        EXPECT_EQ(runner.playingCount(), 0);
    }
}

TEST_F(TweenTest, KillStopsWhereItIsAndKillCompletingFirstEndsIt) {
    int completions = 0;
    auto tween = floatTo(10.0f, 1.0f);
    tween->onComplete([&] { ++completions; });
    runner.tick(0.5f);
    EXPECT_TRUE(tween->kill());
    EXPECT_FALSE(tween->kill()) << "a second kill finds nothing to kill";
    // The tick would carry a live tween to its end at 10, so a value of 5 shows that the kill took
    // effect.
    runner.tick(1.0f);
    EXPECT_FLOAT_EQ(value, 5.0f);
    EXPECT_TRUE(tween->isKilled());
    EXPECT_EQ(completions, 0);

    auto finished = floatTo(-1.0f, 1.0f);
    finished->onComplete([&] { ++completions; });
    runner.tick(0.5f);
    // Completing happens before the kill, so the value jumps from its midpoint of 2 to -1 and the
    // completion is counted. The call still returns true because the tween was active when asked.
    EXPECT_TRUE(finished->kill(true));
    EXPECT_EQ(value, -1.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, EndedTweensReleaseTheirCallbacks) {
    enum class End { Complete, Kill, CompleteQuietly };
    for (End end : {End::Complete, End::Kill, End::CompleteQuietly}) {
        SCOPED_TRACE(static_cast<int>(end));
        auto held = std::make_shared<int>(0);  // stands for a script function reference
        auto tween = floatTo(1.0f, 1.0f);
        tween->onUpdate([held] {}).onComplete([held] {});
        // One reference here and one in each of the two callbacks. The tween itself stays in
        // scope, so the later drop to 1 has to come from its ending, not from its destruction.
        EXPECT_EQ(held.use_count(), 3);
        runner.tick(0.5f);
        if (end == End::Complete) runner.tick(0.5f);
        if (end == End::Kill) tween->kill();
        if (end == End::CompleteQuietly) tween->complete(false);
        EXPECT_EQ(held.use_count(), 1);
    }
}

TEST_F(TweenTest, ZeroDurationCompletesOnTheFirstTick) {
    int completions = 0;
    auto tween = floatTo(4.0f, 0.0f);
    tween->onComplete([&] { ++completions; });
    EXPECT_EQ(value, 0.0f) << "nothing happens before the runner ticks";
    // A tick of no time is enough, since 0 s elapsed already covers a length of 0 s. A plain
    // elapsed / duration would be 0 / 0 here.
    runner.tick(0.0f);
    EXPECT_EQ(value, 4.0f);
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, CallbacksMayCompleteOrKillTheirOwnTween) {
    int completions = 0;
    auto completing = floatTo(10.0f, 1.0f);
    // The tween is completed from inside its own step. When the callback returns, that step has to
    // notice the tween has ended, or the completion would be counted twice.
    completing->onUpdate([&] { completing->complete(true); }).onComplete([&] { ++completions; });
    runner.tick(0.1f);
    EXPECT_EQ(value, 10.0f);
    EXPECT_EQ(completions, 1);

    value = 0.0f;
    auto killing = floatTo(10.0f, 1.0f);
    killing->onUpdate([&] { killing->kill(); }).onComplete([&] { ++completions; });
    // The first tick moves the value a tenth of the way, to 1.0, before the callback kills the
    // tween. The second must not move it to 2.0, and the count stays at the 1 left by the first
    // half of the test.
    runner.tick(0.1f);
    runner.tick(0.1f);
    EXPECT_FLOAT_EQ(value, 1.0f);
    EXPECT_TRUE(killing->isKilled());
    EXPECT_EQ(completions, 1);
}

TEST_F(TweenTest, AnUpdateCallbackMayReplaceItself) {
    std::vector<std::string> calls;
    auto tween = floatTo(1.0f, 1.0f);
    // The callback overwrites the very function that is running. The tween has to keep the running
    // one alive until it returns, because destroying a lambda during its call also destroys its
    // captures.
    tween->onUpdate([&] {
        calls.push_back("first");
        tween->onUpdate([&] { calls.push_back("second"); });
    });
    runner.tick(0.25f);
    runner.tick(0.25f);
    runner.tick(0.25f);
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second", "second"}));
}

TEST_F(TweenTest, TweensPlayedFromACallbackStartOnTheNextTick) {
    std::shared_ptr<FloatTween> second;
    auto first = floatTo(1.0f, 0.5f);
    // Playing adds to the runner while it is still working through its tweens. If the newcomer
    // were stepped in the same tick, the value would already have moved past 1.
    first->onComplete([&] { second = floatTo(3.0f, 1.0f); });
    runner.tick(0.5f);
    ASSERT_TRUE(second);
    EXPECT_EQ(value, 1.0f);
    EXPECT_FALSE(second->hasStarted());
    // Its start is taken now, at 1.0, so half of its second gives 1 + (3 - 1) / 2 = 2.
    runner.tick(0.5f);
    EXPECT_FLOAT_EQ(value, 2.0f);
}

TEST_F(TweenTest, AThrowingCallbackIsLoggedAndTheTweenGoesOn) {
    log::ScopedCapture capture;
    auto tween = floatTo(2.0f, 1.0f);
    tween->onUpdate([] { throw std::runtime_error("boom"); });
    runner.tick(0.5f);
    runner.tick(0.5f);
    // Two ticks mean two updates, the final one included, and the failure of the first does not
    // remove the callback.
    EXPECT_EQ(capture->count("tween: callback failed: boom"), 2u);
    EXPECT_EQ(value, 2.0f);
    EXPECT_TRUE(tween->isComplete());
}

// Completing or killing is asked by a caller still on the stack: a failing
// callback reaches it, once every tween asked for has ended.
TEST_F(TweenTest, ACallbackFailingWhileACallerCompletesReachesThatCaller) {
    log::ScopedCapture capture;
    Object owner("owner");
    const Ref<Object> target(owner);
    // The shared target lets killTarget find these tweens later in the test.
    auto failing = [&](float end) {
        auto tween = floatTo(end, 1.0f);
        tween->setTarget(target);
        tween->onComplete([] { throw std::runtime_error("done failed"); });
        return tween;
    };
    auto completed = failing(1.0f);
    // The exception comes from the completion callback, so by then the end value must already be
    // set and the tween marked complete.
    EXPECT_THROW(completed->complete(), std::runtime_error);
    EXPECT_TRUE(completed->isComplete());
    EXPECT_EQ(value, 1.0f);

    auto killed = failing(2.0f);
    EXPECT_THROW(killed->kill(true), std::runtime_error);
    EXPECT_TRUE(killed->isComplete());

    auto first = failing(3.0f);
    auto second = failing(4.0f);
    // Both callbacks throw but a single exception can reach the caller, so the first failure must
    // not cut the loop short and leave the second tween playing.
    EXPECT_THROW(runner.killTarget(target, true), std::runtime_error);
    EXPECT_TRUE(first->isComplete());
    EXPECT_TRUE(second->isComplete());
    EXPECT_EQ(runner.playingCount(), 0);

    auto nested = std::make_shared<Sequence>();
    // Built by hand because floatTo would also play it on the runner, outside the sequence.
    auto inner = std::make_shared<FloatTween>([this] { return value; },
                                              [this](const float& v) { value = v; }, 5.0f, 1.0f);
    inner->onComplete([] { throw std::runtime_error("inner failed"); });
    nested->append(inner);
    runner.play(nested);
    EXPECT_THROW(nested->complete(), std::runtime_error);
    EXPECT_TRUE(nested->isComplete());
    EXPECT_EQ(value, 5.0f);
    // A failure that was thrown to the caller must not be reported a second time in the log.
    EXPECT_FALSE(capture->contains("tween: callback failed"));
}

TEST_F(TweenTest, AThrowingSetterEndsOnlyItsOwnTween) {
    log::ScopedCapture capture;
    // A failing setter is treated more harshly than a failing callback: the tween cannot do its
    // work, so it is killed. The other tween on the same runner must still get its share of that
    // tick.
    auto broken = runner.play(std::make_shared<FloatTween>(
        [] { return 0.0f; }, [](const float&) { throw std::runtime_error("no setter"); }, 1.0f,
        1.0f));
    auto fine = floatTo(2.0f, 1.0f);
    runner.tick(0.5f);
    EXPECT_TRUE(capture->contains("tween: step failed, tween killed: no setter"));
    EXPECT_TRUE(broken->isKilled());
    runner.tick(0.5f);
    EXPECT_EQ(value, 2.0f);
    EXPECT_TRUE(fine->isComplete());
}

TEST_F(TweenTest, KillAllCountsOnlyPlayingTweens) {
    auto a = floatTo(1.0f, 1.0f);
    auto b = floatTo(1.0f, 1.0f);
    auto c = floatTo(1.0f, 0.1f);
    runner.tick(0.2f);  // c has ended
    b->kill();
    // Of three tweens, c ran past its 0.1 s and b was killed, which leaves a.
    EXPECT_EQ(runner.playingCount(), 1);
    EXPECT_EQ(runner.killAll(), 1);
    EXPECT_TRUE(a->isKilled());
    EXPECT_EQ(runner.killAll(), 0);
}

TEST_F(TweenTest, ARunnerEndsItsTweensWhenItGoes) {
    auto held = std::make_shared<int>();
    auto runnerGoing = std::make_unique<TweenRunner>();
    // A bare Tween has a length but animates no value. The local pointer keeps it alive past the
    // runner, so it can be asked whether the runner's destructor killed it.
    auto tween = runnerGoing->play(std::make_shared<Tween>(1.0f));
    tween->onComplete([held] {});
    runnerGoing.reset();
    EXPECT_TRUE(tween->isKilled());
    EXPECT_EQ(held.use_count(), 1);
}

TEST_F(TweenTest, PlayingTwiceDoesNotAdvanceTwice) {
    auto tween = floatTo(10.0f, 1.0f);
    // The helper has already played it. Were it entered twice, 0.5 s would count double and the
    // value would be 10.
    runner.play(tween);
    runner.tick(0.5f);
    EXPECT_FLOAT_EQ(value, 5.0f);
}

// Angles in degrees; the turn is signed, with positive meaning towards larger angles.
struct TurnCase {
    float from, to, turn;
};

TEST(EulerTweenTest, TurnsTheShortWay) {
    // Whole turns drop out first: 0 to 370 is a turn of 10, and 720 to 90 is a turn of 90. An
    // exact half turn comes out as +180 for both 180 and -180, while 181 goes the other way as
    // -179, so results lie above -180 and up to +180.
    const TurnCase cases[] = {
        {350.0f, 10.0f, 20.0f},  {10.0f, 350.0f, -20.0f}, {0.0f, 370.0f, 10.0f},
        {0.0f, 180.0f, 180.0f},  {0.0f, -180.0f, 180.0f}, {720.0f, 90.0f, 90.0f},
        {-90.0f, 90.0f, 180.0f}, {45.0f, 45.0f, 0.0f},    {0.0f, 181.0f, -179.0f},
    };
    for (const auto& c : cases) {
        EXPECT_FLOAT_EQ(EulerTween::shortestTurn(c.from, c.to), c.turn) << c.from << " -> " << c.to;
    }
}

TEST(EulerTweenTest, EndsOnTheEquivalentAngleNearestTheStart) {
    TweenRunner runner;
    glm::vec3 angles{350.0f, 0.0f, 90.0f};
    std::vector<float> xs;
    auto tween = runner.play(std::make_shared<EulerTween>([&] { return angles; },
                                                          [&](const glm::vec3& v) {
                                                              angles = v;
                                                              // The whole path of x is recorded, since the end
                                                              // angle alone would not tell which way it turned.
                                                              xs.push_back(v.x);
                                                          },
                                                          glm::vec3{10.0f, 0.0f, -270.0f}, 1.0f));
    for (int i = 0; i < 4; ++i)
        runner.tick(0.25f);
    // The shortest turn from 350 to 10 is +20, so the angle ends at 370 and is not wrapped back to
    // 10.
    EXPECT_FLOAT_EQ(angles.x, 370.0f);
    EXPECT_FLOAT_EQ(angles.z, 90.0f) << "-270 is where it already is";
    for (float x : xs)
        EXPECT_GE(x, 350.0f) << "never turns backwards the long way";
}

TEST(BlendTweenTest, TweensOfOneValueAddUpAndKeepOtherChanges) {
    TweenRunner runner;
    glm::vec3 position{1.0f, 1.0f, 0.0f};
    auto get = [&] { return position; };
    auto set = [&](const glm::vec3& v) { position = v; };
    // The vector passed here is an offset to add, not an end value. Each blend tween adds its
    // latest change to whatever the getter returns, which lets both write the same position
    // without undoing each other.
    runner.play(std::make_shared<BlendTween<glm::vec3>>(get, set, glm::vec3{2, 0, 0}, 1.0f));
    auto second = std::make_shared<BlendTween<glm::vec3>>(get, set, glm::vec3{0, 3, 0}, 0.5f);
    second->setEase(Ease::OutQuad);
    runner.play(second);
    runner.tick(0.25f);
    position.z = 5.0f;  // an outside change between steps survives
    runner.tick(0.25f);
    // After 0.5 s the first has added half of its 2, giving x = 1 + 1, and the second all of its
    // 3, giving y = 1 + 3. The ease shapes the way there but not the total.
    EXPECT_FLOAT_EQ(position.x, 2.0f);
    EXPECT_FLOAT_EQ(position.y, 4.0f);
    runner.tick(0.5f);
    EXPECT_FLOAT_EQ(position.x, 3.0f);
    EXPECT_FLOAT_EQ(position.y, 4.0f);
    EXPECT_EQ(position.z, 5.0f);
}

TEST(BlendTweenTest, SnappingMovesInWholeUnitsAndAddsUpToTheRoundedOffset) {
    TweenRunner runner;
    // Starting between whole numbers shows that the steps are rounded and not the value, which
    // keeps its .5 throughout.
    float value = 0.5f;
    auto tween = runner.play(std::make_shared<BlendTween<float>>(
        [&] { return value; }, [&](const float& v) { value = v; }, 3.4f, 1.0f));
    tween->setSnapping(true);
    float previous = value;
    for (int i = 0; i < 20; ++i) {
        runner.tick(0.05f);
        float change = value - previous;
        EXPECT_EQ(change, std::round(change)) << "step " << i;
        previous = value;
    }
    // The offset 3.4 rounds to 3, so the value ends at 0.5 + 3 and the tween reports 3 as applied.
    EXPECT_FLOAT_EQ(value, 3.5f);
    EXPECT_EQ(tween->applied(), 3.0f);
}

}  // namespace
}  // namespace engine::tween
