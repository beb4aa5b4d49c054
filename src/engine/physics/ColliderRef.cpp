/*
 * Returns a tag by reference; the static string outlives the call when the handle is null.
 */
#include "engine/physics/ColliderRef.h"

namespace engine {

const std::string& ColliderRef::tag() const {
    static const std::string none;
    return collider ? collider->sceneObject().tag() : none;
}

}  // namespace engine
