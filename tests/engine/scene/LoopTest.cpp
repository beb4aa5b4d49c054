/*
 * Checks the frame loop and the state it renews in each frame: fixed steps, stage order, systems
 * and update lists that change, the clock, and touch, key and mouse input. Every test steps its
 * own Runtime by hand with chosen deltas, so results don't depend on real time. Input is fed
 * before a step and read back after it, and a press and release fed together are spread over two
 * frames so that both can be seen.
 */
#include <gtest/gtest.h>

#include "Recorder.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

using namespace engine;

namespace {

// The two lists run in parallel: each frame delta has its expected number of fixed steps at the
// same index.
struct FixedCase {
    const char* name;
    std::vector<double> frames;  // frame deltas
    int maxSteps;
    std::vector<int> stepsPerFrame;
};

// A fixed step is 0.02 and the remainder carries over. At 1/60 the first frame gives none, the
// second reaches 0.033 and gives one, and the sixth lands right on 0.02, so rounding must not lose
// it. With a cap of 4, a delta of 0.31 would hold 15 steps; the other 11 are dropped, so the next
// 0.02 gives just one. The 5 second frame yields 16 steps, which means that its delta was cut to
// about a third of a second.
const FixedCase kFixedCases[] = {
    {"SixtyHertz",
     {1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0, 1 / 60.0},
     8,
     {0, 1, 1, 1, 1, 1}},
    {"ExactSteps", {0.02, 0.04, 0.01, 0.01}, 8, {1, 2, 0, 1}},
    {"CapDropsTheBacklog", {0.31, 0.02}, 4, {4, 1}},
    {"LongFrameIsClampedToMaximumDelta", {5.0}, 100, {16}},
};

void PrintTo(const FixedCase& c, std::ostream* out) {
    *out << c.name;
}

class FixedSteps : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedSteps, ComeFromTheAccumulator) {
    Runtime runtime;
    runtime.loop().setMaxFixedStepsPerFrame(GetParam().maxSteps);
    int fixedCalls = 0;
    runtime.loop().addSystem(Stage::FixedUpdate, [&] {
        ++fixedCalls;
        EXPECT_DOUBLE_EQ(runtime.frameTime().delta(), 0.02) << "fixed hooks see the fixed delta";
    });
    std::vector<int> steps;
    for (double dt : GetParam().frames) {
        fixedCalls = 0;
        runtime.step(dt);
        // Counts real calls against the loop's own figure, so the two can't drift apart.
        EXPECT_EQ(fixedCalls, runtime.loop().lastFixedSteps());
        steps.push_back(runtime.loop().lastFixedSteps());
    }
    EXPECT_EQ(steps, GetParam().stepsPerFrame);
}

INSTANTIATE_TEST_SUITE_P(Accumulator, FixedSteps, ::testing::ValuesIn(kFixedCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerLoop, StagesRunInFrameOrder) {
    Recorder::Journal journal;
    Runtime runtime;
    PlayerLoop& loop = runtime.loop();
    // Listed out of frame order, so the expected sequence can come only from the stages and not
    // from the order of registration.
    const std::pair<Stage, const char*> stages[] = {
        {Stage::Render, "Render"},           {Stage::EarlyUpdate, "EarlyUpdate"},
        {Stage::Gestures, "Gestures"},       {Stage::Update, "Update"},
        {Stage::FixedUpdate, "FixedUpdate"}, {Stage::EndOfFrame, "EndOfFrame"},
        {Stage::Tweens, "Tweens"},           {Stage::LateUpdate, "LateUpdate"},
    };
    for (auto& [stage, name] : stages)
        loop.addSystem(stage, [&journal, name = name] { journal.push_back(name); });
    SceneObject& a = SceneObject::create("A");
    // The object asks to be destroyed in the middle of the frame, so its closing hooks must come
    // after even the EndOfFrame systems.
    a.addComponent<Recorder>(&journal).onUpdate = [&] { destroy(a); };
    // The journal is a parameter, not a capture, because a coroutine keeps its parameters in its
    // own frame while captures stay with the lambda object.
    auto routine = [](Recorder::Journal& j) -> Routine {
        // Puts the rest off until the next step, where it resumes after the components' update and
        // before the Update systems.
        co_await nextFrame();
        j.push_back("routine");
    };
    a.getComponent<Recorder>()->startRoutine(routine(journal));
    journal.clear();
    runtime.step(0.02);
    EXPECT_EQ(journal, (Recorder::Journal{"EarlyUpdate", "A.start", "A.fixedUpdate", "FixedUpdate",
                                          "A.update", "routine", "Update", "Tweens", "Gestures",
                                          "A.lateUpdate", "LateUpdate", "Render", "EndOfFrame",
                                          "A.onDisable", "A.onDestroy"}));
}

TEST(PlayerLoop, RemovedSystemsStopRunning) {
    Runtime runtime;
    int a = 0, b = 0;
    PlayerLoop::SystemId first = runtime.loop().addSystem(Stage::Update, [&] { ++a; });
    // Declared ahead of the system that uses it. The lambda captures it by reference and so reads
    // the real id, which is assigned only after the lambda has been made.
    PlayerLoop::SystemId second = 0;
    second = runtime.loop().addSystem(Stage::Update, [&] {
        ++b;
        runtime.loop().removeSystem(second);  // a system may remove itself
    });
    runtime.stepFrames(2);
    runtime.loop().removeSystem(first);
    runtime.stepFrames(2);
    // Two frames ran before the first system was removed and two after, so it counts 2. The other
    // removed itself during its first call.
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);
}

TEST(PlayerLoop, UpdateListsFollowEnabling) {
    Runtime runtime;
    std::vector<Recorder*> recorders;
    for (const char* name : {"a", "b", "c"})
        recorders.push_back(&SceneObject::create(name).addComponent<Recorder>());
    EXPECT_EQ(runtime.loop().updateCount(), 3u);
    // Enabling and disabling show in the count at once, without a step. After the destruction
    // below, the count is read once a frame has passed.
    recorders[1]->setEnabled(false);
    EXPECT_EQ(runtime.loop().updateCount(), 2u);
    destroyNow(recorders[0]->sceneObject());
    runtime.step();
    EXPECT_EQ(runtime.loop().updateCount(), 1u);
    recorders[1]->setEnabled(true);
    EXPECT_EQ(runtime.loop().updateCount(), 2u);
}

TEST(PlayerLoop, TimeFactsFollowTheSteppedClock) {
    Runtime runtime;
    FrameTime& time = runtime.frameTime();
    runtime.step(0.1);
    time.setScale(0.5);
    runtime.step(0.1);
    EXPECT_EQ(time.frame(), 2);
    EXPECT_DOUBLE_EQ(time.delta(), 0.05);
    EXPECT_DOUBLE_EQ(time.realDelta(), 0.1);
    EXPECT_NEAR(time.elapsed(), 0.15, 1e-12);
    EXPECT_NEAR(time.realElapsed(), 0.2, 1e-12);
    EXPECT_NEAR(time.sinceStart(), 0.2, 1e-12);
    // The first frame sets the smoothed delta to 0.1. The second moves it a fifth of the way
    // towards 0.05, which gives 0.09.
    EXPECT_NEAR(time.smoothDelta(), 0.1 + (0.05 - 0.1) * 0.2, 1e-12);
    // A negative scale is held at zero, so game time can stop but not run backwards.
    time.setScale(-3);
    EXPECT_EQ(time.scale(), 0.0);
}

TEST(Input, PhasesAcrossFrames) {
    Runtime runtime;
    Input& input = runtime.input();
    struct Frame {
        std::function<void()> feed;
        std::vector<TouchPhase> phases;
        // Expected movement of the touch at index 0, whichever finger that is in the given frame.
        glm::vec2 delta;
    };
    const Frame frames[] = {
        {[&] {
             input.touchBegan(7, {10, 10});
         },
         {TouchPhase::Began},
         {0, 0}},
        {[&] {
             // Two moves within one frame merge into one Moved touch, measured from the last
             // frame's position: from (10, 10) to (20, 12) is (10, 2).
             input.touchMoved(7, {15, 10});
             input.touchMoved(7, {20, 12});
         },
         {TouchPhase::Moved},
         {10, 2}},
        {[] {}, {TouchPhase::Stationary}, {0, 0}},
        // Ending in the same frame as a new finger begins: both are seen.
        {[&] {
             input.touchEnded(7, {20, 12});
             input.touchBegan(8, {1, 1});
         },
         {TouchPhase::Ended, TouchPhase::Began},
         {0, 0}},
        {[] {}, {TouchPhase::Stationary}, {0, 0}},
    };
    for (size_t i = 0; i < std::size(frames); ++i) {
        frames[i].feed();
        runtime.step();
        std::vector<TouchPhase> phases;
        for (const Touch& t : input.touches())
            phases.push_back(t.phase);
        EXPECT_EQ(phases, frames[i].phases) << "frame " << i;
        EXPECT_EQ(input.touch(0).deltaPosition, frames[i].delta) << "frame " << i;
    }
    // The index is a place in the list, not a finger. Finger 8 came second while finger 7 was
    // ending and moves up to index 0 once that one is gone.
    EXPECT_EQ(input.touch(0).fingerId, 8);
}

TEST(Input, QuickTapShowsBeganThenEnded) {
    Runtime runtime;
    Input& input = runtime.input();
    input.touchBegan(1, {5, 5});
    // Both events arrive before the first step. The end is held back for a frame, so code that
    // looks once per frame still sees the touch begin.
    input.touchEnded(1, {5, 5});
    runtime.step();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
    runtime.step();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
    runtime.step();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST(Input, KeysAndMouseButtonsHaveDownHeldUp) {
    Runtime runtime;
    Input& input = runtime.input();
    struct Expect {
        bool down, held, up;
    };
    auto state = [&] {
        // Down, held and up for the Escape key, then the same three for mouse button 0.
        return std::vector<bool>{input.keyDown(KeyCode::Escape), input.key(KeyCode::Escape),
                                 input.keyUp(KeyCode::Escape),   input.mouseButtonDown(0),
                                 input.mouseButton(0),           input.mouseButtonUp(0)};
    };
    input.keyPressed(KeyCode::Escape);
    input.mousePressed(0);
    // Released in the same frame as the press. The first step still shows the button down and
    // held, and the release appears in the second, while the key simply stays held.
    input.mouseReleased(0);
    input.mouseMoved({3, 4});
    runtime.step();
    EXPECT_EQ(state(), (std::vector<bool>{true, true, false, true, true, false}));
    runtime.step();
    EXPECT_EQ(state(), (std::vector<bool>{false, true, false, false, false, true}));
    EXPECT_EQ(input.mousePosition(), glm::vec2(3, 4));
    input.keyReleased(KeyCode::Escape);
    runtime.step();
    EXPECT_EQ(state(), (std::vector<bool>{false, false, true, false, false, false}));
    // Keys and buttons that were never pressed read as false, and so does a button number as high
    // as 7.
    EXPECT_FALSE(input.keyDown(KeyCode::Backspace));
    EXPECT_FALSE(input.mouseButton(7));
}

}  // namespace
