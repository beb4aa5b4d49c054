/*
 * Plans a path of offsets when the shake starts, then moves along it. The constructor limits the
 * options, begin records the origin and fills the list from the seed, and apply adds the offset
 * for the current progress. The list must be filled before offsetAt runs, since it relies on at
 * least two entries.
 */
#include "engine/tween/ShakeTween.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <glm/common.hpp>
#include <numbers>
#include <random>
#include <stdexcept>

namespace engine::tween {
namespace {

constexpr float kDegrees = std::numbers::pi_v<float> / 180.0f;

}  // namespace

ShakeTween::ShakeTween(Getter getter, Setter setter, float duration, const ShakeOptions& options)
    : Tween(duration), getter_(std::move(getter)), setter_(std::move(setter)), options_(options) {
    options_.vibrato = std::max(1, options_.vibrato);
    options_.randomness = std::clamp(options_.randomness, 0.0f, 180.0f);
    if (legCount() > kMaxLegs) {
        throw std::invalid_argument(
            fmt::format("shake of {:g} s at vibrato {} needs more than {} legs", duration,
                        options_.vibrato, kMaxLegs));
    }
}

double ShakeTween::legCount() const {
    // Vibrato 10 over 0.5 s gives 5 legs. The minimum of 2 leaves room for one offset between the
    // zero ends.
    return std::max(2.0, std::round(static_cast<double>(options_.vibrato) * duration()));
}

void ShakeTween::begin() {
    origin_ = getter_ ? getter_() : glm::vec3{};
    int legs = static_cast<int>(legCount());
    std::mt19937 random(options_.seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uniform_real_distribution<float> spread(-options_.randomness, options_.randomness);

    offsets_.assign(1, glm::vec3{});
    float angle = unit(random) * 360.0f;
    for (int i = 1; i < legs; ++i) {
        // With 5 legs the sizes fall from 0.8 to 0.2 before the final zero.
        float size = options_.fadeOut ? 1.0f - static_cast<float>(i) / legs : 1.0f;
        // The third axis has no angle of its own: it alternates sides.
        float depth = (i % 2 ? 1.0f : -1.0f) * unit(random);
        glm::vec3 direction{std::cos(angle * kDegrees), std::sin(angle * kDegrees), depth};
        glm::vec3 offset = direction * options_.strength * size;
        offsets_.push_back(options_.snapping ? glm::round(offset) : offset);
        angle += 180.0f + spread(random);
    }
    offsets_.push_back(glm::vec3{});
}

glm::vec3 ShakeTween::offsetAt(float eased) const {
    float legs = static_cast<float>(offsets_.size() - 1);
    float position = std::clamp(eased, 0.0f, 1.0f) * legs;
    // At full progress the position equals the leg count, so the cap keeps leg + 1 inside the
    // list. With 5 legs, 0.5 gives 2.5: halfway along leg 2.
    size_t leg = std::min(static_cast<size_t>(position), offsets_.size() - 2);
    float within = position - static_cast<float>(leg);
    glm::vec3 offset = glm::mix(offsets_[leg], offsets_[leg + 1], within);
    return options_.snapping ? glm::round(offset) : offset;
}

void ShakeTween::apply(float eased, bool) {
    glm::vec3 position = eased >= 1.0f ? origin_ : origin_ + offsetAt(eased);
    if (setter_) setter_(position);
}

}  // namespace engine::tween
