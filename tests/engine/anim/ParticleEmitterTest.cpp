/*
 * Exercises a particle emitter through its life: emission by rate and bursts, delay, looping,
 * pause, stop, control of child systems, loading from a template, and sprays that repeat exactly.
 * The fixture holds the Runtime the scene objects live in, sets up an emitter and steps it by
 * hand, so particle counts follow from simulated time. Settings are followed by a play() call,
 * since adding the component has already started it.
 */
#include <gtest/gtest.h>

#include "engine/anim/AnimTypes.h"
#include "engine/anim/ParticleEmitter.h"
#include "engine/anim/TimelineHolder.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"

using namespace engine;

class ParticleEmitterTest : public ::testing::Test {
protected:
    Runtime runtime;

    ParticleEmitter& system(float duration, bool loop, float rate, float lifetime) {
        auto& object = SceneObject::create("Effect");
        auto& particles = object.addComponent<ParticleEmitter>();
        particles.duration = duration;
        particles.loop = loop;
        particles.rate = rate;
        particles.lifetime = lifetime;
        particles.play();  // the settings came after the enable-time play
        return particles;
    }
    // Advances in 0.05 s steps.
    static void run(ParticleEmitter& particles, float seconds) {
        // Adding 0.5 before the cast rounds to the nearest step count. In floats 0.7 / 0.05 may
        // come out just under 14, and plain truncation would then run 13 steps.
        for (int i = 0; i < static_cast<int>(seconds / 0.05f + 0.5f); ++i)
            particles.simulate(0.05f);
    }
};

TEST_F(ParticleEmitterTest, NonLoopingSystemStopsOnceItsParticlesDie) {
    ParticleEmitter& particles = system(1.0f, false, 10.0f, 0.5f);
    run(particles, 0.5f);
    EXPECT_TRUE(particles.playing());
    EXPECT_TRUE(particles.isEmitting());
    EXPECT_GT(particles.count(), 0);
    run(particles, 0.7f);  // 1.2 s: the duration is over, the last particles still live
    EXPECT_FALSE(particles.isEmitting());
    EXPECT_GT(particles.count(), 0);
    EXPECT_TRUE(particles.playing());
    EXPECT_FALSE(particles.stopped());
    run(particles, 0.4f);  // 1.6 s: the last one, born at 1.0 s, died at 1.5 s
    EXPECT_EQ(particles.count(), 0);
    EXPECT_TRUE(particles.stopped());
    EXPECT_FALSE(particles.playing());
}

// A plain stop() ends emission and lets live particles age out, which 0.6 s covers because they
// live 0.5 s. stop(true, true) removes them at once as well.
TEST_F(ParticleEmitterTest, LoopingSystemStopsOnlyWhenAsked) {
    ParticleEmitter& particles = system(1.0f, true, 10.0f, 0.5f);
    run(particles, 5.0f);
    EXPECT_TRUE(particles.isEmitting());
    particles.stop();
    EXPECT_TRUE(particles.playing());  // live particles finish their lives
    run(particles, 0.6f);
    EXPECT_TRUE(particles.stopped());
    particles.play();
    run(particles, 0.5f);
    EXPECT_TRUE(particles.isEmitting());
    particles.stop(true, true);
    EXPECT_TRUE(particles.stopped());
    EXPECT_EQ(particles.count(), 0);
}

// The emitter runs for `seconds` and must then hold `expected` particles. A burst pairs its time
// within the cycle with a particle count, so {0.5f, 3.0f} releases 3 at 0.5 s.
struct EmissionCase {
    const char* name;
    float delay;
    float rate;
    std::vector<glm::vec2> bursts;
    float seconds;
    int expected;
};

// Readable in test names and output (the default printer dumps the bytes).
void PrintTo(const EmissionCase& c, std::ostream* out) {
    *out << c.name;
}

class EmissionTest : public ParticleEmitterTest,
                     public ::testing::WithParamInterface<EmissionCase> {};

// The 100 s lifetime outlasts the longest run, so no particle dies and the live count equals the
// number emitted.
TEST_P(EmissionTest, EmitsTheRateAndBurstsAfterTheDelay) {
    const EmissionCase& c = GetParam();
    ParticleEmitter& particles = system(2.0f, true, c.rate, 100.0f);
    particles.delay = c.delay;
    particles.bursts = c.bursts;
    particles.play();
    run(particles, c.seconds);
    EXPECT_EQ(particles.count(), c.expected);
}

// The cycle lasts 2 s. A 0.5 s delay leaves 0.5 s of a 1 s run for emission, and 10 a second gives
// 5. The burst at 0.5 s falls due at 0.5, 2.5 and 4.5 s, so a 4.6 s run catches it three times and
// gives 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmissionTest,
    ::testing::Values(EmissionCase{"RateOnly", 0.0f, 10.0f, {}, 1.0f, 10},
                      EmissionCase{"BeforeTheDelay", 1.5f, 10.0f, {}, 1.0f, 0},
                      EmissionCase{"AfterTheDelay", 0.5f, 10.0f, {}, 1.0f, 5},
                      EmissionCase{"BurstAtStart", 0.0f, 0.0f, {{0.0f, 7.0f}}, 0.1f, 7},
                      EmissionCase{"BurstsRepeatEachCycle", 0.0f, 0.0f, {{0.5f, 3.0f}}, 4.6f, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// At a timeScale of 2, one second of steps advances the emitter by 2 s, and 10 a second gives 20
// particles. Steps taken while paused add neither time nor particles.
TEST_F(ParticleEmitterTest, SimulationSpeedAndPauseScaleTime) {
    ParticleEmitter& particles = system(10.0f, false, 10.0f, 100.0f);
    particles.timeScale = 2.0f;
    run(particles, 1.0f);
    EXPECT_NEAR(particles.time(), 2.0f, 1e-4f);
    EXPECT_EQ(particles.count(), 20);
    particles.pause();
    run(particles, 1.0f);
    EXPECT_TRUE(particles.isPaused());
    EXPECT_EQ(particles.count(), 20);
    particles.play();
    EXPECT_TRUE(particles.playing());
    EXPECT_NEAR(particles.time(), 2.0f, 1e-4f);  // resumed, not restarted
}

// Positions are kept in the object's own space and converted by worldPosition(). At speed 1 and
// age 0.95 a particle is 0.95 from the local origin, but 2.85 from the object in the world because
// of the scale of 3.
TEST_F(ParticleEmitterTest, ParticlesMoveInTheObjectsScaledSpace) {
    ParticleEmitter& particles = system(10.0f, false, 0.0f, 100.0f);
    particles.bursts = {{0.0f, 1.0f}};
    particles.speed = 1.0f;
    particles.play();
    particles.sceneObject().placement().setPosition({10, 0, 0});
    particles.sceneObject().placement().setLocalScale({3, 3, 3});
    run(particles, 1.0f);
    ASSERT_EQ(particles.count(), 1);
    const Particle& p = particles.particles().front();
    // Guards the checks below: at an age near zero they would hold even for a particle that never
    // moved.
    EXPECT_GT(p.age, 0.9f);
    EXPECT_NEAR(glm::length(p.position), p.age, 1e-4f);  // one unit a second, locally
    EXPECT_NEAR(glm::length(particles.worldPosition(p) - glm::vec3(10, 0, 0)), 3.0f * p.age, 1e-4f);
}

// The first argument of play() and stop() says whether child systems follow, so play(false) starts
// the parent and leaves the child stopped. Reactivating the parent's object plays both again, even
// the child that was stopped by hand.
TEST_F(ParticleEmitterTest, ControlsReachChildSystemsAndReactivationRestarts) {
    ParticleEmitter& parent = system(1.0f, true, 10.0f, 1.0f);
    auto& childObject = SceneObject::create("Spark", &parent.sceneObject().placement());
    auto& child = childObject.addComponent<ParticleEmitter>();
    parent.stop(true, true);
    EXPECT_TRUE(child.stopped());
    parent.play(false);
    EXPECT_TRUE(parent.playing());
    EXPECT_TRUE(child.stopped());
    parent.sceneObject().setActive(false);
    EXPECT_TRUE(parent.stopped());
    parent.sceneObject().setActive(true);  // plays on awake again
    EXPECT_TRUE(parent.playing());
    EXPECT_TRUE(child.playing());
}

// Nothing calls simulate() here. 90 frames of 1/60 s make 1.5 s, past the 1 s duration plus the
// 0.2 s lifetime, so the system stops only if the frames advance it.
TEST_F(ParticleEmitterTest, TheFrameSimulatesEnabledSystems) {
    ParticleEmitter& particles = system(1.0f, false, 10.0f, 0.2f);
    runtime.stepFrames(90, 1.0 / 60.0);
    EXPECT_TRUE(particles.stopped());
}

TEST_F(ParticleEmitterTest, TemplatesConfigureSystemsAndTimelineHolders) {
    registerAnimTypes();
    // The resolver ignores what is asked for and looks up the scene object when called, so that
    // object has to exist before the document is instantiated.
    Runtime::current().setAssetResolver([](std::string_view, std::string_view) {
        return Ref<Object>(SceneObject::find("Timeline"));
    });
    SceneObject::create("Timeline");
    auto document = SceneDocument::parse(R"({"objects": [{"name": "Boom", "components": [
        {"type": "ParticleEmitter", "fields": {"duration": 0.5, "loop": false,
            "rate": 4, "lifetime": 0.25, "color": "#FF000080",
            "timeScale": 1.5, "bursts": [[0, 2]]}},
        {"type": "TimelineHolder", "fields": {"timeline": {"asset": "fx@boom"}}}]}]})");
    SceneObject* boom = document.instantiate().front();
    auto* particles = boom->getComponent<ParticleEmitter>();
    ASSERT_NE(particles, nullptr);
    EXPECT_FALSE(particles->loop);
    EXPECT_FLOAT_EQ(particles->timeScale, 1.5f);
    EXPECT_NEAR(particles->color.r, 1.0f, 1e-3f);
    EXPECT_NEAR(particles->color.a, 128.0f / 255.0f, 1e-3f);
    ASSERT_EQ(particles->bursts.size(), 1u);
    EXPECT_EQ(boom->getComponent<TimelineHolder>()->timeline.get(), SceneObject::find("Timeline"));
}

// The spray of an emitter started on the same frame at the same place is the
// same whatever other objects were made before it (a server's answer arriving
// a frame earlier must not change a replay's pictures), and two siblings differ.
TEST(ParticleSpray, DependsOnWhereAndWhenNotOnWhatWasMadeBefore) {
    auto positionsAfter = [](int objectsMadeFirst) {
        Runtime runtime;
        for (int i = 0; i < objectsMadeFirst; ++i)
            SceneObject::create("Unrelated");
        auto& fountain = SceneObject::create("Fountain");
        std::vector<glm::vec3> out;
        for (const char* name : {"Spray", "Spray"}) {
            auto& child = SceneObject::create(name);
            child.placement().setParent(&fountain.placement(), false);
            auto& particles = child.addComponent<ParticleEmitter>();
            particles.rate = 20.0f;
            particles.lifetime = 10.0f;
            particles.play();
            for (int i = 0; i < 10; ++i)
                particles.simulate(0.05f);
            for (const auto& p : particles.particles())
                out.push_back(p.position);
            out.push_back(glm::vec3(-1e9f));  // between the two sprays
        }
        return out;
    };
    const auto plain = positionsAfter(0);
    ASSERT_GT(plain.size(), 4u);
    EXPECT_EQ(positionsAfter(3), plain);
    // One separator follows each spray, so two sprays of n positions give 2n + 2 entries, and the
    // cut at n + 1 falls right after the first separator.
    const size_t half = plain.size() / 2;
    EXPECT_NE(std::vector<glm::vec3>(plain.begin(), plain.begin() + half),
              std::vector<glm::vec3>(plain.begin() + half, plain.end()));
}
