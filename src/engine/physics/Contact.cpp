/*
 * Returns the far object's tag, or a static empty string once the handle is null.
 */
#include "engine/physics/Contact.h"

namespace engine {

const std::string& Contact::otherTag() const {
    static const std::string none;
    return otherSceneObject ? otherSceneObject->tag() : none;
}

}  // namespace engine
