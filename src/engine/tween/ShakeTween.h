#pragma once

#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <vector>

#include "engine/tween/Tween.h"

namespace engine::tween {

struct ShakeOptions {
    glm::vec3 strength{1.0f, 1.0f, 0.0f};  // largest offset on each axis
    int vibrato = 10;                      // direction changes per second
    float randomness = 90.0f;              // degrees of spread around a straight reversal
    bool snapping = false;                 // offsets in whole units
    bool fadeOut = true;                   // offsets shrink to nothing towards the end
    uint32_t seed = 0;                     // same seed, same shake; 0 lets the shortcut pick one
};

// Shakes a position around the value it had when the delay ended and returns
// it there exactly at the end. The shake visits a series of offsets, each
// roughly opposite the previous one (within `randomness`), moving in a
// straight line between them.
class ShakeTween : public Tween {
public:
    using Getter = std::function<glm::vec3()>;
    using Setter = std::function<void(const glm::vec3&)>;
    // Offsets a shake may visit (vibrato x duration); each is kept in memory.
    static constexpr int kMaxLegs = 100000;

    // Throws std::invalid_argument when vibrato x duration asks for more than kMaxLegs.
    ShakeTween(Getter getter, Setter setter, float duration, const ShakeOptions& options);

    const glm::vec3& origin() const { return origin_; }
    // Offsets visited, the first and last being zero; filled when the shake starts.
    const std::vector<glm::vec3>& offsets() const { return offsets_; }

protected:
    void begin() override;
    void apply(float eased, bool runCallbacks) override;

private:
    glm::vec3 offsetAt(float eased) const;
    // Offsets between the two zero ends, plus one: at least 2.
    double legCount() const;

    Getter getter_;
    Setter setter_;
    ShakeOptions options_;
    glm::vec3 origin_{};
    std::vector<glm::vec3> offsets_;
};

}  // namespace engine::tween
