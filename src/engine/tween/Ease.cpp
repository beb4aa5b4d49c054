/*
 * Maps linear progress to an eased value. The evaluate function clamps its input and answers both
 * ends itself, then asks inCurve for the family's In curve and shapeOf for the variant wanted. The
 * out and inOut helpers derive the other variants by flipping and halving that one curve, so a
 * family supplies a single function. Nothing here keeps state.
 */
#include "engine/tween/Ease.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::tween {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kElasticPeriod = 0.3f;

float inSine(float t) {
    return 1.0f - std::cos(t * kPi / 2.0f);
}
float inPower(float t, int power) {
    return std::pow(t, static_cast<float>(power));
}
float inExpo(float t) {
    // The power alone gives about 0.001 at t = 0, so zero is returned explicitly.
    return t <= 0.0f ? 0.0f : std::pow(2.0f, 10.0f * t - 10.0f);
}
float inCirc(float t) {
    return 1.0f - std::sqrt(std::max(0.0f, 1.0f - t * t));
}
float inBack(float t) {
    // The subtracted term makes the curve dip below zero first: t = 0.5 gives about -0.088. At 1
    // the bracket is 1, so it still lands on 1.
    return t * t * ((kBackOvershoot + 1.0f) * t - kBackOvershoot);
}

float inElastic(float t) {
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    // The phase shift of a quarter period makes the sine -1 at t = 1, and the leading minus turns
    // that into the end value 1.
    return -std::pow(2.0f, 10.0f * t - 10.0f) *
           std::sin((t - 1.0f - kElasticPeriod / 4.0f) * 2.0f * kPi / kElasticPeriod);
}

// Four parabolas joined where they reach 1. This works because k is d squared: at t = 1 / d the
// first piece gives exactly 1, and the later ones dip to 0.75, 0.9375 and 0.984375 between
// touches. Changing k or d alone breaks the joins.
float outBounce(float t) {
    constexpr float k = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.0f / d) return k * t * t;
    if (t < 2.0f / d) {
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

float inBounce(float t) {
    return 1.0f - outBounce(1.0f - t);
}

// Each family is written once as its In curve; Out and InOut mirror it.
using Curve = float (*)(float);
float out(Curve in, float t) {
    return 1.0f - in(1.0f - t);
}
float inOut(Curve in, float t) {
    // Each half runs the curve at double speed and half height. For the quadratic, t = 0.75 gives
    // 1 - 0.25 / 2 = 0.875.
    return t < 0.5f ? in(2.0f * t) / 2.0f : 1.0f - in(2.0f - 2.0f * t) / 2.0f;
}

Curve inCurve(Ease ease) {
    switch (ease) {
        case Ease::InSine:
        case Ease::OutSine:
        case Ease::InOutSine:
            return inSine;
        case Ease::InQuad:
        case Ease::OutQuad:
        case Ease::InOutQuad:
            return [](float t) { return inPower(t, 2); };
        case Ease::InCubic:
        case Ease::OutCubic:
        case Ease::InOutCubic:
            return [](float t) { return inPower(t, 3); };
        case Ease::InQuart:
        case Ease::OutQuart:
        case Ease::InOutQuart:
            return [](float t) { return inPower(t, 4); };
        case Ease::InQuint:
        case Ease::OutQuint:
        case Ease::InOutQuint:
            return [](float t) { return inPower(t, 5); };
        case Ease::InExpo:
        case Ease::OutExpo:
        case Ease::InOutExpo:
            return inExpo;
        case Ease::InCirc:
        case Ease::OutCirc:
        case Ease::InOutCirc:
            return inCirc;
        case Ease::InElastic:
        case Ease::OutElastic:
        case Ease::InOutElastic:
            return inElastic;
        case Ease::InBack:
        case Ease::OutBack:
        case Ease::InOutBack:
            return inBack;
        case Ease::InBounce:
        case Ease::OutBounce:
        case Ease::InOutBounce:
            return inBounce;
        case Ease::Linear:
            break;
    }
    return [](float t) { return t; };
}

enum class Shape { In, Out, InOut };

Shape shapeOf(Ease ease) {
    // Linear comes just before InSine, so the remainder below would be -1 and select InOut. For
    // OutQuad the remainder is (6 - 2) % 3 = 1, which selects Out.
    if (ease == Ease::Linear) return Shape::In;
    // Families are laid out as In, Out, InOut after Linear.
    switch ((static_cast<int>(ease) - static_cast<int>(Ease::InSine)) % 3) {
        case 0:
            return Shape::In;
        case 1:
            return Shape::Out;
        default:
            return Shape::InOut;
    }
}

}  // namespace

float evaluate(Ease ease, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    // Pin the ends so rounding in a curve never leaves a tween short of its end value.
    if (t <= 0.0f) return 0.0f;
    if (t >= 1.0f) return 1.0f;
    Curve in = inCurve(ease);
    switch (shapeOf(ease)) {
        case Shape::In:
            return in(t);
        case Shape::Out:
            return out(in, t);
        case Shape::InOut:
            return inOut(in, t);
    }
    return t;
}

Ease easeFromIndex(int index) {
    // The range check comes before the cast, so the result is a named Ease; 0 and negative numbers
    // give Linear.
    if (index < static_cast<int>(kFirstEase) || index > static_cast<int>(kLastEase)) {
        return Ease::Linear;
    }
    return static_cast<Ease>(index);
}

}  // namespace engine::tween
