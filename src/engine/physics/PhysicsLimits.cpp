/*
 * Range checks for values headed to Box2D: the checking functions throw on a bad value and never
 * clamp it, while usable reports the same corner test as a bool.
 */
#include "engine/physics/PhysicsLimits.h"

#include <fmt/format.h>

#include <cmath>
#include <stdexcept>

namespace engine::physics {

float PhysicsLimits::checked(float value, const char* what, float low, float high) {
    // NaN compares false with both bounds, so only the isfinite test catches it; the bounds
    // themselves pass.
    if (!std::isfinite(value) || value < low || value > high) {
        throw std::invalid_argument(fmt::format(
            "{} must be a finite number from {:g} to {:g}, not {}", what, low, high, value));
    }
    return value;
}

glm::vec2 PhysicsLimits::checked(glm::vec2 value, const char* what, float limit) {
    // The limit holds per axis, not for the length: (1e6, 1e6) passes the default limit.
    if (!std::isfinite(value.x) || !std::isfinite(value.y) || std::abs(value.x) > limit ||
        std::abs(value.y) > limit) {
        throw std::invalid_argument(
            fmt::format("{} must have finite parts from {:g} to {:g}, not ({}, {})", what, -limit,
                        limit, value.x, value.y));
    }
    return value;
}

bool PhysicsLimits::usable(glm::vec2 point) {
    return std::isfinite(point.x) && std::isfinite(point.y) && std::abs(point.x) <= kMaxLength &&
           std::abs(point.y) <= kMaxLength;
}

void PhysicsLimits::checkPaths(const std::vector<std::vector<glm::vec2>>& paths, const char* what) {
    std::size_t count = 0;
    for (const auto& path : paths) {
        count += path.size();
        for (glm::vec2 point : path)
            checked(point, what);
    }
    // The cap covers all paths together: two of 128 corners pass, 128 plus 129 throw. No paths at
    // all also pass.
    if (count > kMaxPolygonPoints) {
        throw std::invalid_argument(
            fmt::format("{}: {} points, at most {} are taken", what, count, kMaxPolygonPoints));
    }
}

}  // namespace engine::physics
