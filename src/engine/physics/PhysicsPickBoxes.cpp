// The world's picking boxes: the 3D boxes a ray from the pointer can hit.
#include <algorithm>
#include <vector>

#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PickBox.h"

namespace engine {

void Physics::addBox(PickBox& box) {
    if (box.physics_) return;
    box.physics_ = this;
    boxes_.push_back(&box);
}

void Physics::removeBox(PickBox& box) {
    if (box.physics_ != this) return;
    box.physics_ = nullptr;
    std::erase(boxes_, &box);
}

std::optional<RaycastHit> Physics::raycast(const Ray& ray, float maxDistance) const {
    std::optional<RaycastHit> nearest;
    for (PickBox* box : boxes_) {
        if (!box->isRunning()) continue;
        auto hit = box->raycast(ray, maxDistance);
        if (hit && (!nearest || hit->distance < nearest->distance)) nearest = hit;
    }
    return nearest;
}

}  // namespace engine
