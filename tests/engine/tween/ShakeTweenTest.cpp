/*
 * Runs shakes frame by frame and checks their path as well as their end. The helper plays one
 * tween on a runner of its own, records the position after each frame and hands back both the
 * positions and the ended tween. The tests then look either at the positions, for bounds, snapping
 * and repeatability, or at the tween's list of offsets, for the number, direction and size of its
 * turns.
 */
#include "engine/tween/ShakeTween.h"

#include <gtest/gtest.h>

#include <cmath>
#include <glm/geometric.hpp>
#include <memory>
#include <vector>

#include "engine/tween/TweenRunner.h"

namespace engine::tween {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

struct ShakeRun {
    std::vector<glm::vec3> positions;  // one per frame
    std::shared_ptr<ShakeTween> tween;
};

// The tween's getter and setter refer to locals of this function, so callers may read results from
// the returned tween but must not drive it further. The loop has no frame limit: a shake that
// failed to end would hang the test.
ShakeRun shake(glm::vec3 start, float duration, const ShakeOptions& options) {
    TweenRunner runner;
    ShakeRun run;
    glm::vec3 position = start;
    run.tween = runner.play(std::make_shared<ShakeTween>(
        [&] { return position; }, [&](const glm::vec3& p) { position = p; }, duration, options));
    while (run.tween->isActive()) {
        runner.tick(kFrame);
        run.positions.push_back(position);
    }
    return run;
}

struct ShakeCase {
    const char* name;
    glm::vec3 start;
    float duration;
    ShakeOptions options;
};

// The snapped row starts off the whole numbers on two axes, so snapping the position instead of
// the offset would show. The wild row passes a negative vibrato and a randomness of 500, and still
// has to move, stay in bounds and come back.
const ShakeCase kCases[] = {
    {"default", {1.0f, 2.0f, 3.0f}, 1.0f, {}},
    {"no fade", {0.0f, 0.0f, 0.0f}, 0.5f, {{2.0f, 2.0f, 0.0f}, 20, 90.0f, false, false, 7}},
    {"snapped", {0.3f, -4.7f, 0.0f}, 1.0f, {{3.0f, 3.0f, 0.0f}, 10, 45.0f, true, true, 3}},
    {"all axes", {5.0f, 5.0f, 5.0f}, 0.8f, {{1.0f, 0.5f, 2.0f}, 8, 180.0f, false, true, 11}},
    {"wild input", {0.0f, 0.0f, 0.0f}, 0.3f, {{1.0f, 1.0f, 1.0f}, -5, 500.0f, false, true, 2}},
};

TEST(ShakeTweenTest, ReturnsExactlyToItsStartAndStaysWithinStrength) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ShakeRun run = shake(c.start, c.duration, c.options);
        ASSERT_FALSE(run.positions.empty());
        // Compared exactly, so rounding errors gathered along the way must not be left in the
        // final position.
        EXPECT_EQ(run.positions.back(), c.start);
        bool moved = false;
        for (const auto& p : run.positions) {
            glm::vec3 offset = p - c.start;
            for (int axis = 0; axis < 3; ++axis) {
                // The bound holds per axis, so an axis with strength 0 may not move beyond the
                // float slack.
                EXPECT_LE(std::abs(offset[axis]), c.options.strength[axis] + 1e-4f) << axis;
                // Snapping moves by whole units around a start that need not be whole.
                if (c.options.snapping) {
                    EXPECT_NEAR(offset[axis], std::round(offset[axis]), 1e-4f) << axis;
                }
            }
            // The threshold keeps rounding noise from passing as movement.
            moved |= glm::length(offset) > 0.05f;
        }
        EXPECT_TRUE(moved) << "a shake must actually shake";
    }
}

TEST(ShakeTweenTest, VibratoSetsTheNumberOfTurnsAndDirectionsReverse) {
    ShakeOptions options;
    options.strength = {1.0f, 1.0f, 0.0f};
    options.vibrato = 10;
    options.randomness = 0.0f;  // every turn straight back
    options.fadeOut = false;
    ShakeRun run = shake({}, 1.0f, options);
    const auto& offsets = run.tween->offsets();
    // Ten legs have eleven ends, and the first and last of them are the rest position.
    ASSERT_EQ(offsets.size(), 11u) << "10 legs a second for a second, ends at rest";
    EXPECT_EQ(offsets.front(), glm::vec3(0.0f));
    EXPECT_EQ(offsets.back(), glm::vec3(0.0f));
    // Both rest positions are zero vectors and have no direction, so the loop compares neighbours
    // among offsets 1 to 9. A product of -1 means two offsets of length 1 pointing opposite ways.
    for (size_t i = 2; i + 1 < offsets.size(); ++i) {
        EXPECT_NEAR(glm::dot(offsets[i], offsets[i - 1]), -1.0f, 1e-4f) << i;
    }
}

TEST(ShakeTweenTest, FadeOutShrinksTheOffsets) {
    ShakeOptions options;
    options.strength = {2.0f, 2.0f, 0.0f};
    options.vibrato = 20;
    options.fadeOut = true;
    ShakeRun run = shake({}, 1.0f, options);
    const auto& offsets = run.tween->offsets();
    // The same bounds leave out the zero offsets at both ends; the first would otherwise be
    // shorter than the one after it.
    for (size_t i = 2; i + 1 < offsets.size(); ++i) {
        EXPECT_LT(glm::length(offsets[i]), glm::length(offsets[i - 1])) << i;
    }
}

TEST(ShakeTweenTest, TheSeedDecidesTheShake) {
    ShakeOptions a;
    a.seed = 5;
    ShakeOptions b = a;
    ShakeOptions c = a;
    c.seed = 6;
    // Every call builds a fresh runner and tween, so the options are all that two runs share.
    // Equal seeds must give equal positions to the bit.
    EXPECT_EQ(shake({}, 0.5f, a).positions, shake({}, 0.5f, b).positions);
    EXPECT_NE(shake({}, 0.5f, a).positions, shake({}, 0.5f, c).positions);
}

}  // namespace
}  // namespace engine::tween
