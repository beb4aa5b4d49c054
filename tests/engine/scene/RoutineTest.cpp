/*
 * Pins down when coroutine routines run: up to their first wait as soon as they are started, then
 * onward inside the runtime's frame steps. Most checks rest on frame numbers, which a routine
 * writes to a vector or variable of the test as it resumes. The tests cover the kinds of wait,
 * nesting and joining, the ways a routine is stopped, and errors. A routine belongs to a component
 * on a scene object, so the fixture sets up a runtime first and then a host in it.
 */
#include <gtest/gtest.h>

#include "engine/scene/Log.h"
#include "engine/scene/PendingOperation.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

using namespace engine;

namespace {

class Owner : public SwitchableComponent {};

// Completed by hand, like a bundle open finishing on a later frame.
class ManualOperation : public PendingOperation {
public:
    // Opens the base's completion call to the tests, which thereby decide the frame in which the
    // operation ends.
    void finish() { complete(); }
    void advance(float p) { setProgress(p); }
};

class RoutineTest : public ::testing::Test {
protected:
    Owner& owner() { return *owner_; }
    long long frame() { return runtime.frameTime().frame(); }

    // Steps `frames` frames of `dt` and returns the frame numbers at which
    // `marks` grew.
    std::vector<long long> run(int frames, double dt, const std::vector<long long>& marks) {
        std::vector<long long> seen;
        // Marks present on entry are not reported, and two marks added in one step are both
        // returned.
        size_t known = marks.size();
        for (int i = 0; i < frames; ++i) {
            runtime.step(dt);
            while (known < marks.size())
                seen.push_back(marks[known++]);
        }
        return seen;
    }

    // Must stay above owner_, whose initialiser already creates an object in this runtime; members
    // are initialised in declaration order.
    Runtime runtime;
    Owner* owner_ = &SceneObject::create("host").addComponent<Owner>();
};

// Takes a function that makes the wait, since each round needs a new one. Started at frame 0 with
// nextFrame and 3 times, it leaves 1, 2, 3. The frame keeps only a reference to `marks`, so the
// vector must live as long as the routine may resume.
Routine markEach(std::vector<long long>& marks, Wait (*wait)(), int times) {
    for (int i = 0; i < times; ++i) {
        co_await wait();
        marks.push_back(Runtime::current().frameTime().frame());
    }
}

struct WaitCase {
    const char* name;
    std::function<Wait()> wait;
    double dt;
    double scale;
    long long expectedFrame;  // frame in which the routine goes on
};

// With steps of 0.1, a wait of 0.33 is still short at 0.3 and ends in frame 4. At half speed a
// frame adds 0.05, so frame 6 reaches 0.30 and frame 7 passes with 0.35. Real seconds ignore the
// scale and stay at 4. Zero seconds still cost one frame.
const WaitCase kWaits[] = {
    {"NextFrame", [] { return nextFrame(); }, 0.1, 1.0, 1},
    {"ScaledSeconds", [] { return seconds(0.33f); }, 0.1, 1.0, 4},
    {"ScaledSecondsAtHalfSpeed", [] { return seconds(0.33f); }, 0.1, 0.5, 7},
    {"ScaledSecondsZero", [] { return seconds(0.0f); }, 0.1, 1.0, 1},
    {"RealSecondsIgnoreTimeScale", [] { return realSeconds(0.33f); }, 0.1, 0.5, 4},
    {"UntilPredicate",
     [] { return until([] { return Runtime::current().frameTime().frame() >= 5; }); }, 0.1, 1.0, 5},
};

void PrintTo(const WaitCase& c, std::ostream* out) {
    *out << c.name;
}

class RoutineWaits : public ::testing::TestWithParam<WaitCase> {};

TEST_P(RoutineWaits, ResumesInTheExpectedFrame) {
    Runtime runtime;
    Owner& host = SceneObject::create("host").addComponent<Owner>();
    runtime.frameTime().setScale(GetParam().scale);
    // -1 means not resumed yet, a value no frame number takes.
    long long resumedAt = -1;
    // The wait factory is a parameter and not a capture, so the coroutine frame has its own copy.
    auto routine = [](std::function<Wait()> wait, long long& at) -> Routine {
        co_await wait();
        at = Runtime::current().frameTime().frame();
    };
    host.startRoutine(routine(GetParam().wait, resumedAt));
    EXPECT_EQ(resumedAt, -1) << "a wait never ends in the frame it began";
    // The limit of 10 steps ends the loop even if the wait never does; the latest expected frame
    // is 7.
    for (int i = 0; i < 10 && resumedAt < 0; ++i)
        runtime.step(GetParam().dt);
    EXPECT_EQ(resumedAt, GetParam().expectedFrame);
}

INSTANTIATE_TEST_SUITE_P(Waits, RoutineWaits, ::testing::ValuesIn(kWaits),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RoutineTest, RunsToTheFirstWaitWhenStarted) {
    std::vector<long long> marks;
    auto body = [](std::vector<long long>& m) -> Routine {
        m.push_back(0);
        co_await nextFrame();
        m.push_back(1);
    };
    RoutineHandle handle = owner().startRoutine(body(marks));
    // No step has been made yet: starting alone ran the body to its first co_await.
    EXPECT_EQ(marks, (std::vector<long long>{0}));
    EXPECT_TRUE(handle.running());
    runtime.step();
    EXPECT_EQ(marks, (std::vector<long long>{0, 1}));
    EXPECT_FALSE(handle.running());
}

TEST_F(RoutineTest, NestedRoutineRunsBeforeItsCallerGoesOn) {
    std::vector<std::string> steps;
    auto inner = [](std::vector<std::string>& s) -> Routine {
        s.push_back("inner start");
        co_await nextFrame();
        s.push_back("inner end");
    };
    // The coroutine reads `inner` through this closure, so the closure must still exist when the
    // body gets there; as a local of the test it does.
    auto outer = [inner](std::vector<std::string>& s) -> Routine {
        s.push_back("outer start");
        co_await inner(s);
        s.push_back("outer end");
    };
    owner().startRoutine(outer(steps));
    EXPECT_EQ(steps, (std::vector<std::string>{"outer start", "inner start"}));
    // A single step finishes the inner routine and also carries the outer one on, with no extra
    // frame between them.
    runtime.step();
    EXPECT_EQ(steps,
              (std::vector<std::string>{"outer start", "inner start", "inner end", "outer end"}));
}

TEST_F(RoutineTest, NestedErrorReachesTheCaller) {
    bool caught = false;
    auto inner = []() -> Routine {
        // Waiting first makes the throw happen on a later resume, so the error has to travel
        // through the nested await and not just out of the starting call.
        co_await nextFrame();
        throw std::runtime_error("inner failed");
    };
    auto outer = [inner](bool& c) -> Routine {
        try {
            co_await inner();
        } catch (const std::runtime_error& e) {
            c = std::string(e.what()) == "inner failed";
        }
    };
    owner().startRoutine(outer(caught));
    runtime.step();
    EXPECT_TRUE(caught);
}

TEST_F(RoutineTest, WaitsForAPendingOperation) {
    auto operation = std::make_shared<ManualOperation>();
    bool resumed = false;
    auto body = [](std::shared_ptr<ManualOperation> op, bool& r) -> Routine {
        co_await op;
        r = true;
    };
    owner().startRoutine(body(operation, resumed));
    // Progress alone must not end the wait, however many frames pass.
    operation->advance(0.5f);
    runtime.stepFrames(3);
    EXPECT_FALSE(resumed);
    EXPECT_FLOAT_EQ(operation->progress(), 0.5f);
    operation->finish();
    runtime.step();
    EXPECT_TRUE(resumed);
}

TEST_F(RoutineTest, AFinishedOperationDoesNotWait) {
    auto operation = std::make_shared<ManualOperation>();
    operation->finish();
    bool resumed = false;
    auto body = [](std::shared_ptr<ManualOperation> op, bool& r) -> Routine {
        co_await op;
        r = true;
    };
    owner().startRoutine(body(operation, resumed));
    // True without a single step: awaiting an operation that is already complete does not suspend.
    EXPECT_TRUE(resumed);
}

TEST_F(RoutineTest, WaitsForAnotherStartedRoutine) {
    std::vector<long long> marks;
    RoutineHandle worker = owner().startRoutine(markEach(marks, nextFrame, 3));
    long long joinedAt = -1;
    auto join = [](RoutineHandle other, long long& at) -> Routine {
        co_await other;
        at = Runtime::current().frameTime().frame();
    };
    owner().startRoutine(join(worker, joinedAt));
    runtime.stepFrames(5);
    EXPECT_EQ(marks, (std::vector<long long>{1, 2, 3}));
    // The worker ends on its third resume, in frame 3. The joiner was started after it, so its
    // turn comes later in the same pass and it need not wait until frame 4.
    EXPECT_EQ(joinedAt, 3) << "the joiner runs after the worker in the same frame";
}

TEST_F(RoutineTest, StopsByHandleAndWithAllRoutines) {
    std::vector<long long> a, b, c;
    // Both routines ask for 10 rounds but only 6 frames are stepped, so neither can end by itself
    // and the lengths of `a` and `b` show when they were stopped.
    RoutineHandle first = owner().startRoutine(markEach(a, nextFrame, 10));
    owner().startRoutine(markEach(b, nextFrame, 10));
    runtime.stepFrames(2);
    owner().stopRoutine(first);
    EXPECT_FALSE(first.running());
    runtime.stepFrames(2);
    owner().stopAllRoutines();
    runtime.stepFrames(2);
    EXPECT_EQ(a, (std::vector<long long>{1, 2}));
    EXPECT_EQ(b, (std::vector<long long>{1, 2, 3, 4}));
    EXPECT_EQ(runtime.routines().count(), 0u);
}

TEST_F(RoutineTest, DeactivationStopsRoutinesForGood) {
    std::vector<long long> marks;
    RoutineHandle handle = owner().startRoutine(markEach(marks, nextFrame, 10));
    runtime.step();
    owner().sceneObject().setActive(false);
    runtime.stepFrames(2);
    owner().sceneObject().setActive(true);
    runtime.stepFrames(2);
    // Only frame 1 is marked: showing the object again does not revive what hiding it stopped.
    EXPECT_EQ(marks, (std::vector<long long>{1}));
    EXPECT_FALSE(handle.running());
}

TEST_F(RoutineTest, DisablingTheComponentKeepsRoutinesRunning) {
    std::vector<long long> marks;
    owner().startRoutine(markEach(marks, nextFrame, 3));
    // Unlike deactivating the object, switching off the component leaves its routines alone.
    owner().setEnabled(false);
    runtime.stepFrames(3);
    EXPECT_EQ(marks, (std::vector<long long>{1, 2, 3}));
}

TEST_F(RoutineTest, DestructionStopsRoutinesAndFreesTheirState) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    auto body = [](std::shared_ptr<int> held) -> Routine {
        // The loop has no exit, so the routine can end only from outside.
        for (;;) {
            ++*held;
            co_await nextFrame();
        }
    };
    // Moving the token in leaves the routine as its sole owner, so `watch` expires exactly when
    // the coroutine's state is freed.
    RoutineHandle handle = owner().startRoutine(body(std::move(token)));
    runtime.step();
    destroy(owner().sceneObject());
    runtime.stepFrames(2);
    EXPECT_FALSE(handle.running());
    EXPECT_TRUE(watch.expired()) << "the coroutine frame and its locals are gone";
}

TEST_F(RoutineTest, InactiveObjectCannotStartARoutine) {
    log::ScopedCapture capture;
    owner().sceneObject().setActive(false);
    bool ran = false;
    auto body = [](bool& r) -> Routine {
        r = true;
        co_return;
    };
    // `ran` staying false also shows that calling the body merely creates the routine; its code
    // does not run until it is started.
    RoutineHandle handle = owner().startRoutine(body(ran));
    EXPECT_FALSE(ran);
    EXPECT_FALSE(handle.running());
    EXPECT_TRUE(capture->contains("Routine not started: 'host' is inactive"));
}

TEST_F(RoutineTest, AThrowingRoutineIsLoggedAndOthersGoOn) {
    log::ScopedCapture capture;
    auto failing = []() -> Routine {
        co_await nextFrame();
        throw std::runtime_error("broken wait");
    };
    std::vector<long long> marks;
    // Started first, so in frame 1 it fails before the marking routine has its turn; that routine
    // must still record frame 1.
    RoutineHandle bad = owner().startRoutine(failing());
    owner().startRoutine(markEach(marks, nextFrame, 3));
    runtime.stepFrames(3);
    EXPECT_FALSE(bad.running());
    EXPECT_EQ(marks, (std::vector<long long>{1, 2, 3}));
    // One entry after three frames: the failed routine is dropped and not resumed again.
    EXPECT_EQ(capture->count("Routine error on 'host': broken wait"), 1u);
}

TEST_F(RoutineTest, RoutineStartedDuringTheRoutinePassWaitsItsTurn) {
    std::vector<long long> marks;
    auto spawner = [](Owner& h, std::vector<long long>& m) -> Routine {
        co_await nextFrame();
        h.startRoutine(markEach(m, nextFrame, 1));
    };
    owner().startRoutine(spawner(owner(), marks));
    runtime.stepFrames(3);
    // The spawner resumes in frame 1 and starts the new routine there. That routine's own wait
    // begins in frame 1, so it goes on in frame 2 and not within the same pass.
    EXPECT_EQ(marks, (std::vector<long long>{2}));
}

}  // namespace
