#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/Placement.h"

namespace city {

// The world transform of a placement's parent, worked out again only when a
// placement up the chain changed, so an object that moves every frame in
// world units does not rebuild and invert its ancestors' matrices each time.
class ParentSpace {
public:
    // Brings the transform up to date for the parent of `placement`; true
    // when it had to be worked out again.
    bool refresh(const engine::Placement& placement);
    // Inline: called for every step of every walker.
    glm::vec3 toWorld(const glm::vec3& local) const {
        if (translationOnly_) return local + offset_;
        return glm::vec3(toWorld_ * glm::vec4(local, 1.0f));
    }
    glm::vec3 toLocal(const glm::vec3& world) const {
        if (translationOnly_) return world - offset_;
        return glm::vec3(toLocal_ * glm::vec4(world, 1.0f));
    }

private:
    // Only the placement itself is read: its ancestors report their changes to it.
    bool matches(const engine::Placement& placement) const {
        return valid_ && placement.ancestorsVersion() == ancestors_;
    }

    // What every frame reads comes first, so it shares a cache line.
    bool valid_ = false;
    bool translationOnly_ = true;
    uint64_t ancestors_ = 0;  // the placement's ancestors' version when worked out
    glm::vec3 offset_{0.0f};
    glm::mat4 toWorld_{1.0f};
    glm::mat4 toLocal_{1.0f};
};

}  // namespace city
