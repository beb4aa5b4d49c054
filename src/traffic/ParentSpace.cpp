#include "traffic/ParentSpace.h"

#include <glm/matrix.hpp>

#include "engine/scene/Placement.h"

namespace city {

// Only the placement itself is read: its ancestors report their changes to it.
bool ParentSpace::matches(const engine::Placement& placement) const {
    return valid_ && placement.ancestorsVersion() == ancestors_;
}

bool ParentSpace::refresh(const engine::Placement& placement) {
    if (matches(placement)) return false;
    placement.watchAncestors();
    ancestors_ = placement.ancestorsVersion();
    const engine::Placement* parent = placement.parent();
    toWorld_ = parent ? parent->localToWorldMatrix() : glm::mat4(1.0f);
    toLocal_ = glm::inverse(toWorld_);
    offset_ = glm::vec3(toWorld_[3]);
    translationOnly_ = glm::mat3(toWorld_) == glm::mat3(1.0f);
    valid_ = true;
    return true;
}

glm::vec3 ParentSpace::toWorld(const glm::vec3& local) const {
    if (translationOnly_) return local + offset_;
    return glm::vec3(toWorld_ * glm::vec4(local, 1.0f));
}

glm::vec3 ParentSpace::toLocal(const glm::vec3& world) const {
    if (translationOnly_) return world - offset_;
    return glm::vec3(toLocal_ * glm::vec4(world, 1.0f));
}

}  // namespace city
