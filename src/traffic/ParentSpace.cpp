/*
 * Caches the transform of a placement's parent together with its inverse; without a parent both
 * are the identity, so local and world positions agree.
 */
#include "traffic/ParentSpace.h"

#include <glm/matrix.hpp>

#include "engine/scene/Placement.h"

namespace city {

void ParentSpace::rebuild(const engine::Placement& placement) {
    placement.watchAncestors();
    ancestors_ = placement.ancestorsVersion();
    const engine::Placement* parent = placement.parent();
    toWorld_ = parent ? parent->localToWorldMatrix() : glm::mat4(1.0f);
    toLocal_ = glm::inverse(toWorld_);
    offset_ = glm::vec3(toWorld_[3]);
    // The comparison is exact: with the slightest rotation or scale, toWorld() and toLocal() use
    // the full matrices instead of the offset.
    translationOnly_ = glm::mat3(toWorld_) == glm::mat3(1.0f);
}

}  // namespace city
