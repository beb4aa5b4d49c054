#pragma once

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {
class Placement;
class SceneObject;
}  // namespace engine

namespace city {

// The world transform of a placement's parent, worked out again only when a
// placement up the chain changed, so an object that moves every frame in
// world units does not rebuild and invert its ancestors' matrices each time.
class ParentSpace {
public:
    // Brings the transform up to date for the parent of `placement`; true
    // when it had to be worked out again.
    bool refresh(const engine::Placement& placement);
    glm::vec3 toWorld(const glm::vec3& local) const;
    glm::vec3 toLocal(const glm::vec3& world) const;

private:
    bool matches(const engine::Placement& placement) const;

    // What every frame reads comes first, so it shares a cache line.
    bool valid_ = false;
    bool translationOnly_ = true;
    uint64_t ancestors_ = 0;  // the placement's ancestors' version when worked out
    glm::vec3 offset_{0.0f};
    glm::mat4 toWorld_{1.0f};
    glm::mat4 toLocal_{1.0f};
};

}  // namespace city
