/*
 * Tests an animator that plays the states of a controller parsed from JSON: transitions, playback
 * time, clip events, rejected documents and creation from a scene document. Most tests share one
 * fixture, which parses a fresh controller and hands it to the animators it creates. They set
 * parameters or choose a state, advance by given times and then read the current state or the
 * calls a receiver component collected. One test lets the runtime step frames instead, so that the
 * scaled frame time does the advancing.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/Animator.h"
#include "engine/assets/TextFile.h"
#include "engine/scene/SceneDocument.h"

#include <cstring>
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"

using namespace engine;

namespace {

// Show has 2 s of clip at speed 0.5, so it lasts 4 s of animator time. Idle leaves for Show when
// state is 1 and for Rest when it is above 5; Show returns at 0. Rest has no way out of its own,
// and just the "any" transition to Hurt leads away from it. Hurt goes back to Idle after one full
// clip of 0.5 s.
constexpr const char* kShowController = R"({
  "defaultState": "Idle",
  "parameters": [{"name": "state", "type": "int", "default": 0},
                 {"name": "hit", "type": "trigger"},
                 {"name": "fast", "type": "bool", "default": true},
                 {"name": "blend", "type": "float", "default": 0.5}],
  "states": [{"name": "Idle", "length": 1, "loop": true},
             {"name": "Show", "length": 2, "loop": false, "speed": 0.5},
             {"name": "Hurt", "length": 0.5},
             {"name": "Rest", "length": 1, "loop": true}],
  "transitions": [
    {"from": "Idle", "to": "Show", "conditions": [{"parameter": "state", "mode": "equals", "threshold": 1}]},
    {"from": "Show", "to": "Idle", "conditions": [{"parameter": "state", "mode": "equals", "threshold": 0}]},
    {"from": "Idle", "to": "Rest", "conditions": [{"parameter": "state", "mode": "greater", "threshold": 5}]},
    {"from": "any", "to": "Hurt", "conditions": [{"parameter": "hit", "mode": "if"}]},
    {"from": "Hurt", "to": "Idle", "hasExitTime": true, "exitTime": 1}]
})";

// Receives the end-of-clip call by name and keeps only its own.
class FireReceiver : public SwitchableComponent {
public:
    std::vector<int> calls;
    int ownOver = 0;
    void onFireOver(int fired) {
        calls.push_back(fired);
        // Events sit on shared clips, so a receiver is also called for events that others added;
        // the passed id tells which are its own.
        if (fired == id()) ++ownOver;
    }
};

// A component without the method, beside the receiver.
class Bystander : public SwitchableComponent {};

class AnimatorTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        registerAnimTypes();
        auto& registry = TypeRegistry::instance();
        // The registry outlives a suite, and this function runs again for the suite derived from
        // this fixture, so the types must not be added twice.
        if (!registry.find("FireReceiver")) {
            // The clip events carry the name "OnFireOver", so the registered name, not that of the
            // C++ method, is what has to match.
            registry.add<FireReceiver>("FireReceiver", "SwitchableComponent")
                .method("OnFireOver",
                        [](FireReceiver& r, const Value& v) { r.onFireOver(v.toInt()); });
            registry.add<Bystander>("Bystander", "SwitchableComponent");
        }
    }

    Runtime runtime;
    // Parsed anew for each test, as events added to its clips would otherwise reach the next one.
    // Within a test all animators from animated() share it.
    std::shared_ptr<AnimatorController> controller = AnimatorController::parse(kShowController);

    Animator& animated(const std::string& name) {
        auto& object = SceneObject::create(name);
        auto& animator = object.addComponent<Animator>();
        animator.setController(controller);
        return animator;
    }
    static std::string stateOf(const Animator& animator) {
        for (const char* name : {"Idle", "Show", "Hurt", "Rest"})
            if (animator.currentPlayback().isName(name)) return name;
        return "?";
    }
};

struct Step {
    int state;  // value for "state", or -1 to leave it
    bool hit;
    float seconds;
    const char* expected;
};

}  // namespace

TEST_F(AnimatorTest, TransitionsFollowTheIntParameterAndTriggers) {
    // The state value carries over between steps. A 3 fits neither "equals 1" nor "greater 5", so
    // Idle stays. Hurt ends after 0.5 s, which the 0.4 s step passes; state is set to 0 in that
    // step because a remaining 6 would send Idle on to Rest.
    const Step steps[] = {
        {-1, false, 0.1f, "Idle"}, {1, false, 0.1f, "Show"},  {1, false, 0.1f, "Show"},
        {0, false, 0.1f, "Idle"},  {3, false, 0.1f, "Idle"},  {6, false, 0.1f, "Rest"},
        {-1, true, 0.1f, "Hurt"},  {-1, false, 0.2f, "Hurt"}, {0, false, 0.4f, "Idle"},
        {-1, false, 0.1f, "Idle"},  // the trigger was used up by the first transition
    };
    Animator& animator = animated("A");
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        if (steps[i].state >= 0) animator.setInteger("state", steps[i].state);
        if (steps[i].hit) animator.setTrigger("hit");
        animator.advance(steps[i].seconds);
        EXPECT_EQ(stateOf(animator), steps[i].expected);
    }
}

TEST_F(AnimatorTest, ParametersStartAtTheirDefaultsAndEnablingRestarts) {
    Animator& animator = animated("A");
    EXPECT_EQ(animator.getInteger("state"), 0);
    EXPECT_TRUE(animator.getBool("fast"));
    EXPECT_FLOAT_EQ(animator.getFloat("blend"), 0.5f);
    animator.setInteger("state", 1);
    animator.advance(0.1f);
    ASSERT_EQ(stateOf(animator), "Show");
    // Switching the object off and on puts back both the default state and the parameters, so the
    // 1 set above is lost.
    animator.sceneObject().setActive(false);
    animator.sceneObject().setActive(true);
    EXPECT_EQ(stateOf(animator), "Idle");
    EXPECT_EQ(animator.getInteger("state"), 0);
}

TEST_F(AnimatorTest, UnknownOrMismatchedParametersAreWarnedAbout) {
    log::ScopedCapture capture;
    Animator& animator = animated("A");
    animator.setInteger("nope", 3);
    animator.setFloat("state", 2.0f);
    EXPECT_TRUE(capture->contains("Parameter 'nope' does not exist."));
    EXPECT_TRUE(capture->contains("Parameter 'state' is a int, not a float."));
    EXPECT_EQ(animator.getInteger("state"), 0);
}

// The expected fraction is seconds * animator speed * state speed / clip length. For Show at speed
// 2 after 2 s that is 2 * 2 * 0.5 / 2 = 1.
struct TimeCase {
    const char* state;
    float animatorSpeed;
    float seconds;
    float fraction;
};

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(const TimeCase& c, std::ostream* out) {
    *out << c.state << " at speed " << c.animatorSpeed << " after " << c.seconds << " s";
}

class NormalizedTimeTest : public AnimatorTest, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(NormalizedTimeTest, CountsPlayedTimeOverTheClipLength) {
    const TimeCase& c = GetParam();
    Animator& animator = animated("A");
    animator.setInteger("state", std::string(c.state) == "Show" ? 1 : 0);  // stay there
    animator.play(c.state);
    animator.setSpeed(c.animatorSpeed);
    // Several frames, as the loop would run them.
    for (int i = 0; i < 10; ++i)
        animator.advance(c.seconds / 10.0f);
    EXPECT_NEAR(animator.currentPlayback().normalizedTime, c.fraction, 1e-4f);
}

// The value is not wrapped or held at 1: Idle after 2.5 s reads 2.5, and Show, which does not
// loop, reads 2 after 8 s (8 * 0.5 / 2).
INSTANTIATE_TEST_SUITE_P(Cases, NormalizedTimeTest,
                         ::testing::Values(TimeCase{"Idle", 1.0f, 0.25f, 0.25f},
                                           TimeCase{"Idle", 1.0f, 2.5f, 2.5f},  // loops count
                                           TimeCase{"Show", 1.0f, 2.0f, 0.5f},  // state speed 0.5
                                           TimeCase{"Show", 2.0f, 2.0f, 1.0f},
                                           TimeCase{"Show", 1.0f, 8.0f, 2.0f}));  // past its end

TEST_F(AnimatorTest, PlayByNameHashOrDefault) {
    Animator& animator = animated("A");
    // The second argument is a fraction of the clip, not seconds: in the 2 s clip, 0.5 reads back
    // as 0.5.
    animator.play("Show", 0.5f);
    EXPECT_EQ(stateOf(animator), "Show");
    EXPECT_NEAR(animator.currentPlayback().normalizedTime, 0.5f, 1e-6f);
    animator.play(animatorStringToHash("Rest"));
    EXPECT_EQ(stateOf(animator), "Rest");
    // Hash 0 stands for the default state.
    animator.play(0);
    EXPECT_EQ(stateOf(animator), "Idle");
    log::ScopedCapture capture;
    animator.play("Missing");
    EXPECT_EQ(stateOf(animator), "Idle");
    EXPECT_TRUE(capture->contains("Animator on 'A' has no state 'Missing'"));
}

TEST_F(AnimatorTest, EndOfClipEventsReachOnlyTheIntendedComponent) {
    Animator& first = animated("First");
    auto& firstReceiver = first.sceneObject().addComponent<FireReceiver>();
    first.sceneObject().addComponent<Bystander>();
    Animator& second = animated("Second");
    auto& secondReceiver = second.sceneObject().addComponent<FireReceiver>();
    // Has a receiver but no animator, so it shows that events are not sent to the whole scene.
    auto& unrelated = SceneObject::create("Unrelated").addComponent<FireReceiver>();
    // Each receiver adds its own event to every (shared) clip's end.
    for (FireReceiver* receiver : {&firstReceiver, &secondReceiver})
        for (AnimationClip* clip : first.clips())
            clip->addEvent({clip->length(), "OnFireOver", receiver->id()});

    first.setInteger("state", 1);  // stay in Show
    first.play("Show");
    for (int i = 0; i < 50; ++i)
        first.advance(0.1f);  // Show lasts 4 seconds at its speed; 5 pass

    EXPECT_EQ(firstReceiver.ownOver, 1);
    EXPECT_EQ(firstReceiver.calls.size(), 2u);  // both events of the shared clip, once each
    EXPECT_TRUE(secondReceiver.calls.empty());  // its animator did not pass an end
    EXPECT_TRUE(unrelated.calls.empty());
    second.play("Hurt");
    // Hurt lasts 0.5 s, so 0.6 s passes its end once. At most 0.1 s is left for Idle, too short to
    // reach its end, which has events as well.
    second.advance(0.6f);
    EXPECT_EQ(secondReceiver.ownOver, 1);
    EXPECT_EQ(firstReceiver.ownOver, 1);
}

TEST_F(AnimatorTest, LoopingClipsCallTheirEventsEveryLoopAndFromTheStart) {
    auto looping = AnimatorController::parse(R"({"states": [{"name": "Spin", "length": 1,
        "loop": true, "events": [{"time": 0, "function": "OnFireOver", "int": 0},
                                 {"time": 0.5, "function": "OnFireOver", "int": 5}]}]})");
    // Small frames meet the events one at a time, while a single 3 s frame has to catch up on
    // several loops at once. The event at 0.5 falls at 0.5, 1.5 and 2.5, so it is called three
    // times either way.
    for (float frame : {0.1f, 3.0f}) {
        SCOPED_TRACE(frame);
        auto& object = SceneObject::create("Spinner");
        auto& receiver = object.addComponent<FireReceiver>();
        auto& animator = object.addComponent<Animator>();
        animator.setController(looping);
        for (float t = 0.0f; t < 2.95f; t += frame)
            animator.advance(frame);
        // Loops started at 0, 1 and 2 (and at 3 when a single frame reaches it).
        const int starts = frame > 1.0f ? 4 : 3;
        EXPECT_EQ(std::count(receiver.calls.begin(), receiver.calls.end(), 0), starts);
        EXPECT_EQ(std::count(receiver.calls.begin(), receiver.calls.end(), 5), 3);
    }
}

TEST_F(AnimatorTest, TheFrameAdvancesAnimatorsByScaledTime) {
    Animator& animator = animated("A");
    runtime.frameTime().setScale(0.5);
    // 10 frames of 0.1 s at scale 0.5 give 0.5 s, half of the 1 s Idle clip. Nothing calls
    // advance() here; the frame loop has to.
    runtime.stepFrames(10, 0.1);
    EXPECT_NEAR(animator.currentPlayback().normalizedTime, 0.5f, 1e-3f);
}

struct BadController {
    const char* text;
    const char* message;
};

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(const BadController& c, std::ostream* out) {
    *out << c.message;
}

class BadControllerTest : public ::testing::TestWithParam<BadController> {};

TEST_P(BadControllerTest, IsRejectedWithAReadableMessage) {
    try {
        AnimatorController::parse(GetParam().text);
        FAIL() << "accepted";
    } catch (const AnimatorError& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().message), std::string::npos) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadControllerTest,
    ::testing::Values(
        BadController{"[1, 2]", "not a JSON object"}, BadController{"{}", "has no states"},
        BadController{R"({"states": [{"name": "A"}], "defaultState": "B"})", "no state 'B'"},
        BadController{R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "C"}]})",
                      "names a missing state"},
        BadController{
            R"({"parameters": [{"name": "p", "type": "vector"}], "states": [{"name": "A"}]})",
            "unknown parameter type 'vector'"},
        BadController{R"({"states": [{"name": "A"}], "transitions": [{"to": "A",
            "conditions": [{"parameter": "q"}]}]})",
                      "no parameter 'q'"},
        BadController{R"({"states": [{"name": "A", "loop": [{"time": 0.5}]}]})",
                      "a value of the wrong type"},
        BadController{R"({"states": [{"name": "A"}], "defaultState": 7})",
                      "a value of the wrong type"},
        BadController{R"({"states": [{"name": "A", "events": [{"int": 1e300}]}]})",
                      "'int' is out of range"}));

TEST_F(AnimatorTest, TemplatesShareTheControllerOfOneTextFile) {
    // strlen leaves out the closing zero byte, so the asset holds just the JSON text.
    auto asset = TextFile::create(
        std::vector<uint8_t>(kShowController, kShowController + std::strlen(kShowController)),
        "show");
    auto broken = TextFile::create({'{', '}'}, "broken");
    // Captures the local assets by reference, so it must not be called after this test. Every
    // address but "fx@show" gives the broken document.
    runtime.setAssetResolver([&](std::string_view address, std::string_view) {
        return address == "fx@show" ? Ref<Object>(asset) : Ref<Object>(broken);
    });
    auto document = SceneDocument::parse(R"({"objects": [
        {"name": "A", "components": [{"type": "Animator", "fields": {"speed": 2,
            "controller": {"asset": "fx@show"}}}]},
        {"name": "B", "components": [{"type": "Animator", "fields": {
            "controller": {"asset": "fx@show"}}}]},
        {"name": "C", "components": [{"type": "Animator", "fields": {
            "controller": {"asset": "fx@broken"}}}]}]})");
    log::ScopedCapture capture;
    auto objects = document.instantiate();
    auto* a = objects[0]->getComponent<Animator>();
    auto* b = objects[1]->getComponent<Animator>();
    ASSERT_TRUE(a->controller());
    // Both point to one parsed controller, so an event added to a clip through A's animator would
    // also run for B's.
    EXPECT_EQ(a->controller(), b->controller());
    EXPECT_FLOAT_EQ(a->speed(), 2.0f);
    EXPECT_EQ(stateOf(*a), "Idle");
    // A controller that cannot be parsed does not stop the scene: C is created, with a warning and
    // without a controller.
    EXPECT_FALSE(objects[2]->getComponent<Animator>()->controller());
    EXPECT_TRUE(capture->contains("Animator on 'C': animator document: has no states"));
}

TEST_F(AnimatorTest, TellsTheNameOfTheStateItPlays) {
    Animator& animator = animated("A");
    EXPECT_EQ(animator.currentStateName(), "Idle");
    animator.setInteger("state", 1);
    animator.advance(0.1f);
    EXPECT_EQ(animator.currentStateName(), "Show");
    animator.play("Rest");
    EXPECT_EQ(animator.currentStateName(), "Rest");
    EXPECT_EQ(animator.currentStateName(1), "") << "only layer 0 exists";
    Animator& bare = SceneObject::create("B").addComponent<Animator>();
    EXPECT_EQ(bare.currentStateName(), "");
}
