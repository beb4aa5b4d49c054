#pragma once

#include <cmath>
#include <glm/vec3.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace city {

// The arithmetic of a walker's route: the look for a leg and the step along it.
class NpcRoute {
public:
    using Points = std::vector<glm::vec3>;

    // "LU", "RU", "LD" or "RD" for a leg from `curr` to `next` (x to the
    // right, y up); `previous` when x or y does not change.
    static std::string directionCode(const glm::vec3& curr, const glm::vec3& next,
                                     std::string_view previous);
    // `from` moved towards `to` by at most `maxDistance`, landing on `to`
    // when it is nearer.
    static glm::vec3 moveTowards(const glm::vec3& from, const glm::vec3& to, float maxDistance);
    // Equal within a squared distance of 1e-10.
    static bool samePoint(const glm::vec3& a, const glm::vec3& b);
    // One frame of a leg: false when `position` is already at `target` (as
    // samePoint), else moves it as moveTowards does and answers true.
    static bool advance(glm::vec3& position, const glm::vec3& target, float maxDistance) {
        const glm::vec3 offset = target - position;
        const float squared = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
        if (squared < 1e-10f) return false;
        if (maxDistance >= 0.0f && squared <= maxDistance * maxDistance)
            position = target;
        else
            position += offset * (maxDistance / std::sqrt(squared));
        return true;
    }
    // A JSON array of {"x", "y", "z"} objects, read as the "data" field of a
    // wrapping object; none for the text "null". Throws std::invalid_argument
    // with the reason for anything else that is not such an array.
    static std::optional<Points> parsePoints(std::string_view json);
};

}  // namespace city
