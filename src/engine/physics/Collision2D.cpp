/*
 * Reads the other object's tag, falling back to a static empty string for null.
 */
#include "engine/physics/Collision2D.h"

namespace engine {

const std::string& Collision2D::otherTag() const {
    static const std::string none;
    return otherGameObject ? otherGameObject->tag() : none;
}

}  // namespace engine
