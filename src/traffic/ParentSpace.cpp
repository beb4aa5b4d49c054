#include "traffic/ParentSpace.h"

#include <glm/matrix.hpp>

#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace city {

// Parents are compared by object (a re-parented one has a new version) and
// read through the objects, so a check touches as little memory as it can.
bool ParentSpace::matches(const engine::Placement& placement) const {
    if (depth_ < 0) return false;
    const engine::SceneObject* up = placement.sceneObject().parent();
    for (int depth = 0; depth < depth_; ++depth, up = up->parent()) {
        const Link& link = chain_[depth];
        if (link.object != up || link.version != up->placement().version()) return false;
    }
    return up == nullptr;
}

bool ParentSpace::refresh(const engine::Placement& placement) {
    if (matches(placement)) return false;
    int depth = 0;
    for (const engine::SceneObject* up = placement.sceneObject().parent(); up;
         up = up->parent(), ++depth) {
        if (depth >= kMaxDepth) break;
        chain_[depth] = {up, up->placement().version()};
    }
    const engine::Placement* parent = placement.parent();
    toWorld_ = parent ? parent->localToWorldMatrix() : glm::mat4(1.0f);
    toLocal_ = glm::inverse(toWorld_);
    offset_ = glm::vec3(toWorld_[3]);
    translationOnly_ = glm::mat3(toWorld_) == glm::mat3(1.0f);
    // A chain deeper than the cache holds never matches: worked out every time.
    depth_ = depth;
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
