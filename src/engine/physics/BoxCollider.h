#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// An axis-aligned box in the object's space, centred on the offset.
class BoxCollider : public Collider {
public:
    glm::vec2 size() const { return size_; }
    void setSize(glm::vec2 size);

    std::vector<physics::Path> convexOutlines() const override;
    std::vector<glm::vec2> outlineCorners() const override;
    bool containsLocal(glm::vec2 point) const override;

private:
    glm::vec2 size_{1.0f};
};

}  // namespace engine
