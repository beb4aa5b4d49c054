/*
 * Reads a route from JSON text and does the geometry of its legs. The functions keep no state: the
 * caller passes in the previous direction, and bad text is reported by exceptions that name the
 * offending point or field.
 */
#include "traffic/NpcRoute.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <stdexcept>

#include "engine/io/JsonText.h"

namespace city {

// The comparisons are strict and z plays no part. A leg from (0, 0) to (2, -1) gives "RD"; one
// from (0, 0) to (3, 0) matches no case and keeps the previous code.
std::string NpcRoute::directionCode(const glm::vec3& curr, const glm::vec3& next,
                                    std::string_view previous) {
    if (curr.x > next.x && curr.y < next.y) return "LU";
    if (curr.x < next.x && curr.y < next.y) return "RU";
    if (curr.x > next.x && curr.y > next.y) return "LD";
    if (curr.x < next.x && curr.y > next.y) return "RD";
    return std::string(previous);
}

glm::vec3 NpcRoute::moveTowards(const glm::vec3& from, const glm::vec3& to, float maxDistance) {
    const glm::vec3 offset = to - from;
    const float squared = glm::dot(offset, offset);
    // Equal points return early, which avoids dividing by zero below. The sign is tested
    // separately because squaring would hide a negative distance, which moves away from the
    // target.
    if (squared == 0.0f || (maxDistance >= 0.0f && squared <= maxDistance * maxDistance)) return to;
    // From the origin towards (3, 4, 0) with a distance of 2, the length is 5 and the result (1.2,
    // 1.6, 0).
    return from + offset / std::sqrt(squared) * maxDistance;
}

bool NpcRoute::samePoint(const glm::vec3& a, const glm::vec3& b) {
    const glm::vec3 d = a - b;
    return glm::dot(d, d) < 1e-10f;
}

namespace {

float coordinate(const nlohmann::json& point, const char* key, size_t index) {
    auto found = point.find(key);
    if (found == point.end()) return 0.0f;  // an absent field keeps its default
    // NAN takes the place of anything that is not a number, so the one check below refuses it
    // along with infinite values.
    const float value = found->is_number() ? found->get<float>() : NAN;
    if (!std::isfinite(value))
        throw std::invalid_argument("route point " + std::to_string(index) + ": \"" + key +
                                    "\" is not a finite number");
    return value;
}

}  // namespace

std::optional<NpcRoute::Points> NpcRoute::parsePoints(std::string_view json) {
    // Only this exact text means no route; "null" with a space around it is refused with an
    // exception. An empty array gives an empty list instead.
    if (json == "null") return std::nullopt;
    std::string error;
    const auto parsed = engine::io::JsonText::parse(json, &error);
    if (!parsed) throw std::invalid_argument("route is not JSON: " + error);
    const nlohmann::json& data = *parsed;
    if (!data.is_array()) throw std::invalid_argument("route is not an array of points");
    Points points;
    points.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        const nlohmann::json& point = data[i];
        if (!point.is_object())
            throw std::invalid_argument("route point " + std::to_string(i) + " is not an object");
        points.emplace_back(coordinate(point, "x", i), coordinate(point, "y", i),
                            coordinate(point, "z", i));
    }
    return points;
}

}  // namespace city
