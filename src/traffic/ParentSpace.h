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
    bool refresh(const engine::Placement& placement) {
        if (placement.ancestorsVersion() == ancestors_) return false;
        rebuild(placement);
        return true;
    }
    glm::vec3 toWorld(const glm::vec3& local) const {
        if (translationOnly_) return local + offset_;
        return glm::vec3(toWorld_ * glm::vec4(local, 1.0f));
    }
    glm::vec3 toLocal(const glm::vec3& world) const {
        if (translationOnly_) return world - offset_;
        return glm::vec3(toLocal_ * glm::vec4(world, 1.0f));
    }
    // Whether the parent only translates, and by how much in world units:
    // what a caller needs to keep beside its own state for the common case.
    bool translationOnly() const { return translationOnly_; }
    const glm::vec3& offset() const { return offset_; }

private:
    void rebuild(const engine::Placement& placement);

    // No placement's ancestors' version is 0: nothing is worked out yet.
    uint64_t ancestors_ = 0;
    bool translationOnly_ = true;
    glm::vec3 offset_{0.0f};
    glm::mat4 toWorld_{1.0f};
    glm::mat4 toLocal_{1.0f};
};

}  // namespace city
