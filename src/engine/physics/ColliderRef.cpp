#include "engine/physics/ColliderRef.h"

namespace engine {

const std::string& ColliderRef::tag() const {
    static const std::string none;
    return collider ? collider->gameObject().tag() : none;
}

}  // namespace engine
