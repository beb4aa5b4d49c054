/*
 * Pins down the order in which component hooks run as objects are created, activated, disabled and
 * destroyed. Each table scenario builds a small scene around Recorder components, which append
 * "object.hook" entries to a journal, and one parameterised test compares that journal with the
 * expected list. The tests after it cover a hook that throws, host events such as focus and quit,
 * and hooks that destroy their own object while the engine is still in the middle of waking,
 * disabling or destroying it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Recorder.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

using namespace engine;

namespace {

using Journal = Recorder::Journal;

struct LifecycleCase {
    // Also becomes part of the GoogleTest test name, so it may hold only letters, digits and
    // underscores and must be unique in the table.
    const char* name;
    // Builds and acts; clears the journal where only the later part matters.
    std::function<void(Runtime&, Journal&)> scenario;
    // The whole journal is compared, so an extra or repeated hook fails a case just as a missing
    // one does.
    Journal expected;
};

// A parent "P" with child "C" and grandchild "G", each with a recorder.
SceneObject& tree(Journal& journal) {
    SceneObject& p = SceneObject::create("P");
    SceneObject& c = SceneObject::create("C", &p.placement());
    SceneObject& g = SceneObject::create("G", &c.placement());
    // The objects are already active, so each recorder wakes as it is added and writes to the
    // journal. Scenarios that don't care about this clear the journal afterwards.
    for (SceneObject* o : {&p, &c, &g})
        o->addComponent<Recorder>(&journal);
    return p;
}

Recorder& disabledRecorder(Journal& journal) {
    auto recorder = std::make_unique<Recorder>(&journal);
    // Disabled before it is attached, so that attaching wakes the component without ever enabling
    // it.
    recorder->setEnabled(false);
    // Taken before the move, which leaves the unique_ptr empty. The component itself stays at the
    // same address, so the reference remains good.
    Recorder& r = *recorder;
    SceneObject::create("A").addComponent(std::move(recorder));
    return r;
}

const LifecycleCase kCases[] = {
    {"AddToActiveObjectThenOneFrame",
     [](Runtime& rt, Journal& j) {
         SceneObject::create("A").addComponent<Recorder>(&j);
         // A delta of 0.02 is exactly one fixed step, so fixedUpdate shows up in the very first
         // frame, after start and before update.
         rt.step(0.02);
     },
     {"A.awake", "A.onEnable", "A.start", "A.fixedUpdate", "A.update", "A.lateUpdate"}},
    {"StartRunsOnceBeforeTheFirstUpdate",
     [](Runtime& rt, Journal& j) {
         SceneObject::create("A").addComponent<Recorder>(&j);
         j.clear();
         // The first 0.01 is only half a fixed step, so that frame has no fixedUpdate. The second
         // completes 0.02 and has one, while start is not repeated.
         rt.step(0.01);
         rt.step(0.01);
     },
     {"A.start", "A.update", "A.lateUpdate", "A.fixedUpdate", "A.update", "A.lateUpdate"}},
    {"AddToInactiveObjectWaitsForActivation",
     [](Runtime& rt, Journal& j) {
         SceneObject& a = SceneObject::create("A");
         a.setActive(false);
         a.addComponent<Recorder>(&j);
         // A full frame passes while the object is inactive. Nothing may stand before the "--"
         // mark, which shows that even awake waits for activation.
         rt.step(0.02);
         j.push_back("--");
         a.setActive(true);
     },
     {"--", "A.awake", "A.onEnable"}},
    {"DisabledComponentAwakesButIsNotUpdated",
     [](Runtime& rt, Journal& j) {
         Recorder& r = disabledRecorder(j);
         // Only awake comes before the mark: being disabled holds back onEnable, start and the
         // updates, but not awake.
         rt.step(0.01);
         j.push_back("--");
         r.setEnabled(true);
         rt.step(0.01);
     },
     // The second frame fills the accumulator: start still comes first.
     {"A.awake", "--", "A.onEnable", "A.start", "A.fixedUpdate", "A.update", "A.lateUpdate"}},
    {"DeactivatingAParentDisablesTheTreeTopDown",
     [](Runtime& rt, Journal& j) {
         SceneObject& p = tree(j);
         j.clear();
         p.setActive(false);
         // The frame in between adds nothing, since the whole tree is inactive. Coming back runs
         // onEnable from the top down but not awake again.
         rt.step(0.01);
         p.setActive(true);
     },
     {"P.onDisable", "C.onDisable", "G.onDisable", "P.onEnable", "C.onEnable", "G.onEnable"}},
    {"InactiveChildStaysDisabledWhenParentReturns",
     [](Runtime&, Journal& j) {
         SceneObject& p = tree(j);
         // Switches off C itself. Toggling P afterwards must leave C alone, and with it G, which
         // is active in its own right but sits below C.
         p.placement().child(0).sceneObject().setActive(false);
         j.clear();
         p.setActive(false);
         p.setActive(true);
     },
     {"P.onDisable", "P.onEnable"}},
    {"DestroyRunsChildrenFirstAndDisableBeforeDestroy",
     [](Runtime&, Journal& j) {
         SceneObject& p = tree(j);
         j.clear();
         // Destruction makes two passes over the tree, each from the deepest object up: every
         // onDisable runs before the first onDestroy. Deactivation goes the other way, from the
         // parent down.
         destroyNow(p);
     },
     {"G.onDisable", "C.onDisable", "P.onDisable", "G.onDestroy", "C.onDestroy", "P.onDestroy"}},
    {"NeverAwokenComponentsGetNoDestroyHook",
     [](Runtime&, Journal& j) {
         SceneObject& p = SceneObject::create("P");
         p.addComponent<Recorder>(&j);
         SceneObject& c = SceneObject::create("C", &p.placement());
         // C is inactive before its recorder arrives, so that recorder never wakes and must hear
         // neither onDisable nor onDestroy.
         c.setActive(false);
         c.addComponent<Recorder>(&j);
         j.clear();
         destroyNow(p);
     },
     {"P.onDisable", "P.onDestroy"}},
    {"DeferredDestroyRunsHooksAtTheEndOfTheFrame",
     [](Runtime& rt, Journal& j) {
         SceneObject& a = SceneObject::create("A");
         // Asking for destruction during update doesn't cut the frame short: lateUpdate still
         // runs, and the two closing hooks come after it. The second step must add nothing.
         a.addComponent<Recorder>(&j).onUpdate = [&a] { destroy(a); };
         rt.step(0.01);
         rt.step(0.01);
     },
     {"A.awake", "A.onEnable", "A.start", "A.update", "A.lateUpdate", "A.onDisable",
      "A.onDestroy"}},
    {"DestroyingAComponentLeavesItsObject",
     [](Runtime& rt, Journal& j) {
         SceneObject& a = SceneObject::create("A");
         Recorder& first = a.addComponent<Recorder>(&j);
         a.addComponent<Recorder>(&j);
         j.clear();
         // Both recorders write the same object name. The two closing entries come from the first,
         // and the start and updates after them come from the second, which shows that the object
         // and its other component live on.
         destroyNow(first);
         rt.step(0.01);
     },
     {"A.onDisable", "A.onDestroy", "A.start", "A.update", "A.lateUpdate"}},
};

void PrintTo(const LifecycleCase& c, std::ostream* out) {
    *out << c.name;
}

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, HooksRunInOrder) {
    Journal journal;  // outlives the runtime, whose teardown still records
    Runtime runtime;
    GetParam().scenario(runtime, journal);
    EXPECT_EQ(journal, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Sequences, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

class Thrower : public SwitchableComponent {
public:
    // Throws in every frame in which it is updated. The tests step it once, so one log entry is
    // expected.
    void update() override { throw std::runtime_error("boom"); }
};

TEST(LifecycleErrors, AThrowingHookIsLoggedAndTheFrameGoesOn) {
    Journal journal;
    Runtime runtime;
    log::ScopedCapture capture;
    SceneObject::create("bad").addComponent<Thrower>();
    // Shares the frame with the throwing component, and its full set of entries shows that the
    // exception did not end the frame.
    SceneObject::create("good").addComponent<Recorder>(&journal);
    runtime.step(0.01);
    EXPECT_EQ(journal, (Journal{"good.awake", "good.onEnable", "good.start", "good.update",
                                "good.lateUpdate"}));
    ASSERT_EQ(capture->entries().size(), 1u);
    EXPECT_EQ(capture->entries()[0].level, log::Level::Error);
    // The text joins the exception's message, the component's readable type name, the hook and the
    // object's name. Moving Thrower to another namespace would change it.
    EXPECT_EQ(capture->texts()[0], "boom in (anonymous namespace)::Thrower.update of 'bad'");
}

TEST(LifecycleHost, FocusPauseAndQuitReachEnabledComponentsOnly) {
    struct Listener : SwitchableComponent {
        // Has no initial value, so it must be set right after the component is added and before
        // any host event arrives.
        std::vector<std::string>* log;
        void onApplicationFocus(bool f) override {
            log->push_back(sceneObject().name() + (f ? ".focus" : ".blur"));
        }
        void onApplicationPause(bool p) override {
            log->push_back(sceneObject().name() + (p ? ".pause" : ".resume"));
        }
        void onApplicationQuit() override { log->push_back(sceneObject().name() + ".quit"); }
    };
    Runtime runtime;
    std::vector<std::string> log;
    SceneObject& a = SceneObject::create("a");
    a.addComponent<Listener>().log = &log;
    SceneObject& b = SceneObject::create("b", &a.placement());
    b.addComponent<Listener>().log = &log;
    SceneObject& off = SceneObject::create("off");
    off.addComponent<Listener>().log = &log;
    // Its component is enabled but its object is inactive, so none of the events below may reach
    // it.
    off.setActive(false);

    runtime.setFocus(false);
    runtime.setPaused(true);
    runtime.quit();
    // A second request must not deliver onApplicationQuit again, so each listener has a single
    // quit entry.
    runtime.quit();
    EXPECT_EQ(log, (std::vector<std::string>{"a.blur", "b.blur", "a.pause", "b.pause", "a.quit",
                                             "b.quit"}));
    EXPECT_FALSE(runtime.host().isFocused());
    EXPECT_TRUE(runtime.host().quitRequested());
}

}  // namespace

namespace {

// Destroys its own object from awake, the way a script may refuse to exist.
class SelfDestructor : public SwitchableComponent {
public:
    void awake() override { destroyNow(sceneObject()); }
};

TEST(LifecycleReentry, AnObjectDestroyedByItsOwnAwakeStopsCleanly) {
    Journal journal;
    Runtime runtime;
    SceneObject& parent = SceneObject::create("parent");
    // With the parent inactive both components can be added without waking. Activating the parent
    // then wakes the SelfDestructor first, while the Recorder is still waiting for its turn.
    parent.setActive(false);
    SceneObject& doomed = SceneObject::create("doomed", &parent.placement());
    doomed.addComponent<SelfDestructor>();
    doomed.addComponent<Recorder>(&journal);
    Ref<SceneObject> handle(doomed);
    parent.setActive(true);
    EXPECT_FALSE(handle);
    EXPECT_EQ(parent.placement().childCount(), 0);
    EXPECT_TRUE(journal.empty()) << "later components of a destroyed object never wake";
    // Nothing is checked after this frame. It only has to run without touching anything left over
    // from the destroyed object.
    runtime.step();
}

}  // namespace

namespace {

// Destroys its object while the engine is still passing a deactivation down the tree, so the child
// list changes during the walk.
class DestroyOnDisable : public SwitchableComponent {
public:
    void onDisable() override { destroyNow(sceneObject()); }
};

TEST(LifecycleReentry, DestroyingFromOnDisableWhileDeactivating) {
    Journal journal;
    Runtime runtime;
    SceneObject& parent = SceneObject::create("parent");
    SceneObject& child = SceneObject::create("child", &parent.placement());
    child.addComponent<DestroyOnDisable>();
    child.addComponent<Recorder>(&journal);
    journal.clear();
    parent.setActive(false);
    EXPECT_EQ(parent.placement().childCount(), 0);
    // The recorder could be told of onDisable twice, by the deactivation and by the destruction
    // inside it. It must hear of each hook once.
    EXPECT_EQ(journal, (Journal{"child.onDisable", "child.onDestroy"}));
}

}  // namespace

namespace {

// Destroys its own scene object at once from one of its destruction hooks.
class DestroysOwnerFrom : public SwitchableComponent {
public:
    // The name picks which of the two hooks does the destroying. Any other text would make the
    // component do nothing.
    explicit DestroysOwnerFrom(std::string hook) : hook_(std::move(hook)) {}
    void onDisable() override {
        // This runs while the component is itself being destroyed, so destruction of the object
        // starts inside that of one of its components.
        if (hook_ == "onDisable") destroyNow(sceneObject());
    }
    void onDestroy() override {
        if (hook_ == "onDestroy") destroyNow(sceneObject());
    }

private:
    std::string hook_;
};

// Destroying a component whose hooks take its whole object down with it must
// leave no hook running on freed memory (checked under the address sanitizer).
TEST(LifecycleReentry, ComponentHooksDestroyingTheirOwnObject) {
    // Runs all four combinations of hook and timing, each with a fresh scene, journal and runtime.
    for (const char* hook : {"onDisable", "onDestroy"}) {
        for (bool deferred : {false, true}) {
            Journal journal;
            Runtime runtime;
            SceneObject& parent = SceneObject::create("parent");
            SceneObject& child = SceneObject::create("child", &parent.placement());
            auto& doomed = child.addComponent<DestroysOwnerFrom>(hook);
            child.addComponent<Recorder>(&journal);
            journal.clear();
            // Handles are taken up front because the plain references dangle once the objects are
            // gone.
            Ref<SceneObject> childRef(child);
            Ref<Component> doomedRef(doomed);
            if (deferred) {
                destroy(doomed);
                runtime.step();
            } else {
                destroyNow(doomed);
            }
            // Adds the hook and the timing to any failure below, which would otherwise look the
            // same for all four runs.
            SCOPED_TRACE(std::string(hook) + (deferred ? " deferred" : " immediate"));
            EXPECT_FALSE(doomedRef);
            EXPECT_FALSE(childRef);
            EXPECT_EQ(parent.placement().childCount(), 0);
            Journal expected{"child.onDisable", "child.onDestroy"};
            // The deferred case plays out one frame first, so the recorder starts and updates
            // before it goes. There is no fixedUpdate, as the default step is shorter than a fixed
            // one.
            if (deferred)
                expected.insert(expected.begin(),
                                {"child.start", "child.update", "child.lateUpdate"});
            EXPECT_EQ(journal, expected);
        }
    }
}

}  // namespace
