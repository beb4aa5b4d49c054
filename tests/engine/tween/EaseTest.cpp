/*
 * Checks the easing curves as plain functions from a time to a progress value. Properties that
 * hold for every curve run over the whole enum, the mirror relations run over a table of In, Out
 * and InOut triples, and single points are compared with formulas worked out in double precision.
 * Together these let the In curves carry most of the exact checks, since the mirrors tie the other
 * two forms to them. The last test covers turning plain integers into curves.
 */
#include "engine/tween/Ease.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace engine::tween {
namespace {

// Relies on the enum values running without gaps from kFirstEase to kLastEase; a curve added
// outside those bounds would go untested.
std::vector<Ease> allEases() {
    std::vector<Ease> eases;
    for (int i = static_cast<int>(kFirstEase); i <= static_cast<int>(kLastEase); ++i) {
        eases.push_back(static_cast<Ease>(i));
    }
    return eases;
}

// The In curve of each family, for checking its Out and InOut mirrors.
struct Family {
    Ease in, out, inOut;
};

const Family kFamilies[] = {
    {Ease::InSine, Ease::OutSine, Ease::InOutSine},
    {Ease::InQuad, Ease::OutQuad, Ease::InOutQuad},
    {Ease::InCubic, Ease::OutCubic, Ease::InOutCubic},
    {Ease::InQuart, Ease::OutQuart, Ease::InOutQuart},
    {Ease::InQuint, Ease::OutQuint, Ease::InOutQuint},
    {Ease::InExpo, Ease::OutExpo, Ease::InOutExpo},
    {Ease::InCirc, Ease::OutCirc, Ease::InOutCirc},
    {Ease::InElastic, Ease::OutElastic, Ease::InOutElastic},
    {Ease::InBack, Ease::OutBack, Ease::InOutBack},
    {Ease::InBounce, Ease::OutBounce, Ease::InOutBounce},
};

TEST(EaseTest, EveryCurveStartsAtZeroAndEndsAtOneAndClampsOutside) {
    for (Ease ease : allEases()) {
        SCOPED_TRACE(static_cast<int>(ease));
        EXPECT_EQ(evaluate(ease, 0.0f), 0.0f);
        EXPECT_EQ(evaluate(ease, 1.0f), 1.0f);
        // Times outside 0 to 1 are clamped to the ends and not extrapolated, even for the curves
        // that overshoot inside the range.
        EXPECT_EQ(evaluate(ease, -0.5f), 0.0f);
        EXPECT_EQ(evaluate(ease, 2.0f), 1.0f);
        // Just short of the end every curve is already close to it.
        EXPECT_NEAR(evaluate(ease, 0.99999f), 1.0f, 0.01f);
    }
}

TEST(EaseTest, OutAndInOutMirrorTheInCurve) {
    for (const auto& family : kFamilies) {
        SCOPED_TRACE(static_cast<int>(family.in));
        for (float t = 0.05f; t < 1.0f; t += 0.05f) {
            // Out is In turned half round: Out(t) = 1 - In(1 - t). For quad at 0.25 that is 1 -
            // 0.5625 = 0.4375.
            EXPECT_NEAR(evaluate(family.out, t), 1.0f - evaluate(family.in, 1.0f - t), 1e-5f);
            // InOut squeezes In into the first half and its mirror into the second. For quad, 0.25
            // gives In(0.5) / 2 = 0.125 and 0.75 gives 1 - In(0.5) / 2 = 0.875.
            float expected = t < 0.5f ? evaluate(family.in, 2.0f * t) / 2.0f
                                      : 1.0f - evaluate(family.in, 2.0f - 2.0f * t) / 2.0f;
            EXPECT_NEAR(evaluate(family.inOut, t), expected, 1e-5f);
        }
        EXPECT_NEAR(evaluate(family.inOut, 0.5f), 0.5f, 1e-5f);
    }
}

struct MidCase {
    Ease ease;
    float t;
    double expected;
};

TEST(EaseTest, CurvesFollowTheirFormulas) {
    const double pi = std::numbers::pi;
    // The two OutBounce rows fall on different arcs. The first arc ends at 1 / 2.75, about 0.364,
    // so 0.2 gives 7.5625 * 0.04 = 0.3025, while 0.5 lies on the second arc and gives 0.765625.
    // InBack at 0.5 is negative, about -0.0877.
    const MidCase cases[] = {
        {Ease::Linear, 0.3f, 0.3},
        {Ease::InQuad, 0.5f, 0.25},
        {Ease::OutQuad, 0.5f, 0.75},
        {Ease::InCubic, 0.5f, 0.125},
        {Ease::OutCubic, 0.5f, 0.875},
        {Ease::InQuart, 0.5f, 0.0625},
        {Ease::InQuint, 0.5f, 1.0 / 32.0},
        {Ease::InSine, 0.5f, 1.0 - std::cos(pi / 4.0)},
        {Ease::OutSine, 0.5f, std::sin(pi / 4.0)},
        {Ease::InExpo, 0.5f, std::pow(2.0, -5.0)},
        {Ease::InCirc, 0.5f, 1.0 - std::sqrt(0.75)},
        {Ease::InBack, 0.5f, 0.125 * 2.70158 - 0.25 * 1.70158},
        {Ease::OutBounce, 0.5f, 7.5625 * std::pow(0.5 - 1.5 / 2.75, 2.0) + 0.75},
        {Ease::OutBounce, 0.2f, 7.5625 * 0.04},
        {Ease::InOutQuad, 0.25f, 0.125},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(evaluate(c.ease, c.t), c.expected, 1e-5);
    }
}

TEST(EaseTest, SmoothFamiliesNeverGoBackwards) {
    // Elastic, back and bounce curves are left out because they turn back on their way by design.
    const Ease smooth[] = {Ease::Linear,    Ease::InSine,    Ease::OutSine,
                           Ease::InOutQuad, Ease::OutCubic,  Ease::InQuart,
                           Ease::OutQuint,  Ease::InOutExpo, Ease::OutCirc};
    for (Ease ease : smooth) {
        SCOPED_TRACE(static_cast<int>(ease));
        float previous = 0.0f;
        for (int i = 1; i <= 200; ++i) {
            float value = evaluate(ease, i / 200.0f);
            EXPECT_GE(value, previous);
            previous = value;
        }
    }
}

TEST(EaseTest, OvershootingFamiliesLeaveTheRange) {
    auto lowest = [](Ease ease) {
        // Starting from the curve's end value means one that stays in range yields exactly 0 here,
        // and exactly 1 in the counterpart below. That is why the bounce checks can compare for
        // equality.
        float low = 0.0f;
        for (int i = 1; i < 100; ++i)
            low = std::min(low, evaluate(ease, i / 100.0f));
        return low;
    };
    auto highest = [](Ease ease) {
        float high = 1.0f;
        for (int i = 1; i < 100; ++i)
            high = std::max(high, evaluate(ease, i / 100.0f));
        return high;
    };
    EXPECT_LT(lowest(Ease::InBack), -0.05f);
    EXPECT_GT(highest(Ease::OutBack), 1.05f);
    EXPECT_LT(lowest(Ease::InElastic), -0.05f);
    EXPECT_GT(highest(Ease::OutElastic), 1.05f);
    EXPECT_EQ(lowest(Ease::OutBounce), 0.0f);
    EXPECT_EQ(highest(Ease::OutBounce), 1.0f);
}

TEST(EaseTest, IndicesMapToCurvesAndUnknownOnesToLinear) {
    for (Ease ease : allEases())
        EXPECT_EQ(easeFromIndex(static_cast<int>(ease)), ease);
    // Literal numbers pin the mapping itself; the loop above would still pass if the enum were
    // reordered.
    EXPECT_EQ(easeFromIndex(1), Ease::Linear);
    EXPECT_EQ(easeFromIndex(6), Ease::OutQuad);
    // Both sides of the valid range fall back to Linear instead of throwing.
    for (int unknown : {0, -1, static_cast<int>(kLastEase) + 1, 1000}) {
        EXPECT_EQ(easeFromIndex(unknown), Ease::Linear) << unknown;
    }
}

}  // namespace
}  // namespace engine::tween
