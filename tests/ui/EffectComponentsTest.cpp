/*
 * Runs the effect components on a small tree of scene objects, with time moved on by hand. A
 * typical case adds a component to the inactive root, sets its fields, activates the root so the
 * hooks run, and then reads the children, the emitter or the animator. Delays and loop times are
 * therefore plain sums of the steps passed to the runtime.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assembly/GameApp.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"
#include "ui/EffectAutoDestruction.h"
#include "ui/EffectDelay.h"
#include "ui/EffectLoader.h"
#include "ui/EffectScale.h"
#include "ui/EffectSortingObject.h"

namespace city::test {
namespace {

using engine::ParticleEmitter;
using engine::SceneObject;

// Run has no transition back to Idle, so an animator that has left Run must have been reset.
constexpr const char* kController = R"({
  "defaultState": "Idle",
  "parameters": [{"name": "go", "type": "int", "default": 0}],
  "states": [{"name": "Idle", "length": 1, "loop": true},
             {"name": "Run", "length": 1, "loop": true}],
  "transitions": [
    {"from": "Idle", "to": "Run", "conditions": [{"parameter": "go", "mode": "equals", "threshold": 1}]}]
})";

// An effect root with a particle child, a plain child and an animator child;
// the object is made inactive so fields can be set before its hooks run.
class EffectTest : public ::testing::Test {
protected:
    // The runtime member is constructed before this body, so it exists when the objects are
    // created. childrenShown reports them in the order Sparks, Plain, Figure.
    EffectTest() {
        GameApp::install();
        root = &SceneObject::create("Effect");
        root->setActive(false);
        sparks = &SceneObject::create("Sparks", &root->placement());
        emitter = &sparks->addComponent<ParticleEmitter>();
        plain = &SceneObject::create("Plain", &root->placement());
        figure = &SceneObject::create("Figure", &root->placement());
        animator = &figure->addComponent<engine::Animator>();
        animator->setController(engine::AnimatorController::parse(kController));
    }
    // This body runs before the members are destroyed, so the scene is emptied while its runtime
    // is still alive.
    ~EffectTest() override { runtime.scene().clear(); }

    std::vector<bool> childrenShown() const {
        std::vector<bool> shown;
        for (const auto& child : root->children())
            shown.push_back(child->isActive());
        return shown;
    }

    engine::Runtime runtime;
    SceneObject* root = nullptr;
    SceneObject* sparks = nullptr;
    SceneObject* plain = nullptr;
    SceneObject* figure = nullptr;
    ParticleEmitter* emitter = nullptr;
    engine::Animator* animator = nullptr;
};

const std::vector<bool> kAllHidden{false, false, false};
const std::vector<bool> kAllShown{true, true, true};

TEST_F(EffectTest, AZeroDelayShowsTheChildrenInTheStartStep) {
    auto& delay = root->addComponent<EffectDelay>();
    delay.delayTime = 0.0f;
    root->setActive(true);
    delay.start();  // as the first frame does, before any frame time passes
    EXPECT_EQ(childrenShown(), kAllShown);
    EXPECT_TRUE(delay._done);
}

// The first step only starts the component, the second brings the count to 0.25 and the third to
// 0.5, the whole delay. Scaled time would stay at zero here.
TEST_F(EffectTest, ADelayCountsRealTimeWhateverTheTimeScale) {
    auto& delay = root->addComponent<EffectDelay>();
    delay.delayTime = 0.5f;
    root->setActive(true);
    runtime.frameTime().setScale(0.0);  // a paused game
    runtime.step(0.25);
    EXPECT_EQ(childrenShown(), kAllHidden) << "started this frame: no time has passed";
    runtime.step(0.25);
    EXPECT_EQ(childrenShown(), kAllHidden);
    runtime.step(0.25);
    EXPECT_EQ(childrenShown(), kAllShown);
}

// The ten paused frames add nothing to the count but do get the start over with, so the two later
// frames make up the full 0.5 s.
TEST_F(EffectTest, AScaledDelayStopsWithTheGame) {
    auto& delay = root->addComponent<EffectDelay>();
    delay.delayTime = 0.5f;
    delay.ignoreTimeScale = false;
    root->setActive(true);
    runtime.frameTime().setScale(0.0);
    runtime.stepFrames(10, 0.25);
    EXPECT_EQ(childrenShown(), kAllHidden);
    runtime.frameTime().setScale(1.0);
    runtime.stepFrames(2, 0.25);
    EXPECT_EQ(childrenShown(), kAllShown);
}

// Twenty frames are 5 s, ten times the delay, so a count carried over from the first run would
// show the children at once. After the restart it goes 0.25, 0.45, 0.55 and passes 0.5 at the last
// step.
TEST_F(EffectTest, ARestartLongAfterTheFirstDelayWaitsTheWholeDelayAgain) {
    auto& delay = root->addComponent<EffectDelay>();
    delay.delayTime = 0.5f;
    root->setActive(true);
    runtime.stepFrames(20, 0.25);
    ASSERT_EQ(childrenShown(), kAllShown);
    delay.stop();
    EXPECT_FALSE(delay.activeTool);
    delay.restart();
    EXPECT_TRUE(delay.activeTool);
    EXPECT_EQ(childrenShown(), kAllHidden);
    runtime.step(0.25);
    runtime.step(0.2);
    EXPECT_EQ(childrenShown(), kAllHidden) << "0.45 s of 0.5 s";
    runtime.step(0.1);
    EXPECT_EQ(childrenShown(), kAllShown);
}

TEST_F(EffectTest, ScaleGoesToTheObjectAndItsParticleChildrenOnly) {
    auto& scale = root->addComponent<EffectScale>();
    scale.Scale = glm::vec3(2.0f);
    plain->placement().setLocalScale(glm::vec3(5.0f));
    root->setActive(true);
    scale.SetScale();
    EXPECT_EQ(root->placement().localScale(), glm::vec3(2.0f));
    EXPECT_EQ(sparks->placement().localScale(), glm::vec3(2.0f));
    // The plain child began at 5, so it neither keeps its own scale nor takes the 2 given to the
    // particle child.
    EXPECT_EQ(plain->placement().localScale(), glm::vec3(1.0f));
    scale.Scale = glm::vec3(0.5f, 1.0f, 1.0f);
    // SetScale is not called again: the next frame picks up the changed field.
    runtime.step();
    EXPECT_EQ(sparks->placement().localScale(), glm::vec3(0.5f, 1.0f, 1.0f));
    EXPECT_EQ(scale.currentScale, scale.Scale);
}

// A new Speed multiplies the rate the children already have: 1 * 2 = 2, then 2 * 3 = 6. The last
// step shows that an unchanged Speed is not applied again, which would give 18. currentSpeed holds
// the last value set, not the product.
TEST_F(EffectTest, SpeedChangesCompound) {
    auto& scale = root->addComponent<EffectScale>();
    root->setActive(true);
    runtime.step();
    EXPECT_EQ(emitter->timeScale, 1.0f);
    scale.Speed = 2.0f;
    runtime.step();
    scale.Speed = 3.0f;
    runtime.step();
    runtime.step();
    EXPECT_FLOAT_EQ(emitter->timeScale, 6.0f);
    EXPECT_FLOAT_EQ(animator->speed(), 6.0f);
    EXPECT_EQ(scale.currentSpeed, 3.0f);
}

// The emitter's cycle is over by 0.5 + 0.1 = 0.6 s, so it is stopped at 1 s and 3 s and can be
// playing at 2 s and 4 s only if the loop restarted it.
TEST_F(EffectTest, AutoLoopRestartsTheChildrenEveryLoopTime) {
    emitter->loop = false;
    emitter->duration = 0.5f;
    emitter->lifetime = 0.1f;
    auto& scale = root->addComponent<EffectScale>();
    scale.AutoLoop = true;
    scale.LoopTime = 2.0f;
    root->setActive(false);
    root->setActive(true);
    animator->setInteger("go", 1);
    runtime.stepFrames(4, 0.25);
    EXPECT_TRUE(animator->currentPlayback().isName("Run"));
    EXPECT_TRUE(emitter->stopped()) << "its one cycle is over";
    runtime.stepFrames(4, 0.25);  // 2 s
    EXPECT_TRUE(emitter->playing()) << "restarted by the loop";
    EXPECT_FALSE(animator->currentPlayback().isName("Run"));
    runtime.stepFrames(4, 0.25);
    EXPECT_TRUE(emitter->stopped());
    runtime.stepFrames(4, 0.25);
    EXPECT_TRUE(emitter->playing()) << "and again";
}

TEST_F(EffectTest, AnEffectWithoutParticlesIsHiddenInItsFirstFrame) {
    // This leaves sparks and emitter dangling, so the rest of the case must not use them.
    engine::destroyNow(*sparks);
    root->addComponent<EffectAutoDestruction>();
    root->setActive(true);
    runtime.step();
    EXPECT_FALSE(root->isActive());
}

// The last particle is gone by 0.5 + 0.2 = 0.7 s, between the checks at 0.5 s and 1 s.
TEST_F(EffectTest, AnEffectIsRemovedOnceItsParticlesHaveStopped) {
    emitter->loop = false;
    emitter->duration = 0.5f;
    emitter->lifetime = 0.2f;
    auto& destruction = root->addComponent<EffectAutoDestruction>();
    int calls = 0;
    destruction.Initialize([&calls] { ++calls; }, true);
    // root dangles once the effect is destroyed, so the test asks this Ref, which then turns
    // false.
    engine::Ref<SceneObject> effect(root);
    root->setActive(true);
    runtime.stepFrames(2, 0.25);
    EXPECT_TRUE(effect) << "still emitting";
    EXPECT_EQ(calls, 0);
    runtime.stepFrames(2, 0.25);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(effect) << "destroyed";
}

// The particles end by 0.25 + 0.1 = 0.35 s, between the checks at 0.25 s and 0.75 s. The object is
// hidden but not destroyed, so root can still be read.
TEST_F(EffectTest, WithoutInitializeAStoppedEffectIsOnlyHidden) {
    emitter->loop = false;
    emitter->duration = 0.25f;
    emitter->lifetime = 0.1f;
    root->addComponent<EffectAutoDestruction>();
    root->setActive(true);
    runtime.step(0.25);
    EXPECT_TRUE(root->isActive());
    runtime.stepFrames(2, 0.25);
    EXPECT_FALSE(root->isActive());
}

// Activation alone makes the instance, without a frame. It stays at (1, 2, 0) in the world under a
// parent at (5, 0, 0), so its local x becomes 1 - 5 = -4.
TEST_F(EffectTest, TheLoaderInstantiatesItsEffectsKeepingTheirWorldPlacement) {
    engine::ObjectTemplate glow(engine::SceneDocument::parse(
        R"({"objects": [{"name": "Glow", "position": [1, 2, 0], "children": [{"name": "Core"}]}]})"));
    root->placement().setPosition({5, 0, 0});
    auto& loader = root->addComponent<EffectLoader>();
    loader.Effects = {engine::Ref<engine::ObjectTemplate>(), engine::ref(glow)};
    root->setActive(true);
    engine::Placement* made = root->placement().find("Glow");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->position(), glm::vec3(1, 2, 0));
    EXPECT_EQ(made->localPosition(), glm::vec3(-4, 2, 0));
    EXPECT_EQ(root->children().size(), 4u) << "the empty slot is skipped";
}

// The root's component has no r, so 7 goes to the drawable on its own object. Figure has no
// drawable; its r points to the one on plain, which gets 9.
TEST_F(EffectTest, SortingGoesToTheNamedRendererElseTheOwnOne) {
    auto& own = root->addComponent<engine::SpriteDrawable>();
    auto& other = plain->addComponent<engine::SpriteDrawable>();
    auto& sorting = root->addComponent<EffectSortingObject>();
    sorting.sortIndex = 7;
    auto& named = figure->addComponent<EffectSortingObject>();
    named.sortIndex = 9;
    named.r = engine::Ref<engine::Drawable>(other);
    root->setActive(true);
    runtime.step();
    EXPECT_EQ(own.drawOrder(), 7);
    EXPECT_EQ(other.drawOrder(), 9);
}

}  // namespace
}  // namespace city::test
