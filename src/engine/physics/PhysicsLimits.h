#pragma once

#include <glm/vec2.hpp>

#include <string>
#include <vector>

namespace engine::physics {

// What the 2D world accepts from outside: finite values of a size Box2D's
// float arithmetic (areas, inertia, contact solving) stays finite with.
struct PhysicsLimits {
    static constexpr float kMaxLength = 1.0e6f;  // coordinates, sizes, speeds, gravity
    static constexpr float kMaxMass = 1.0e9f;
    static constexpr float kMaxFactor = 1.0e6f;  // gravity factor, damping, degrees per second
    // Corners of all the paths of one polygon collider.
    static constexpr std::size_t kMaxPolygonPoints = 256;

    // `value` when finite and within [low, high]; otherwise throws
    // std::invalid_argument naming `what`.
    static float checked(float value, const char* what, float low, float high);
    static glm::vec2 checked(glm::vec2 value, const char* what, float limit = kMaxLength);
    // Whether a point can be handed to Box2D as it is.
    static bool usable(glm::vec2 point);
    // Every corner usable and at most kMaxPolygonPoints of them; throws otherwise.
    static void checkPaths(const std::vector<std::vector<glm::vec2>>& paths, const char* what);
};

}  // namespace engine::physics
