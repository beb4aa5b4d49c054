/*
 * Returns the collider's object tag, or a static empty string for a null handle.
 */
#include "engine/physics/Collider2DRef.h"

namespace engine {

const std::string& Collider2DRef::tag() const {
    static const std::string none;
    return collider ? collider->gameObject().tag() : none;
}

}  // namespace engine
