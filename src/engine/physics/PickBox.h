#pragma once

#include <glm/vec3.hpp>
#include <optional>

#include "engine/physics/Ray.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {

class PickBox;
class Physics;

struct RaycastHit {
    PickBox* collider = nullptr;
    glm::vec3 point{0.0f};
    glm::vec3 normal{0.0f};
    float distance = 0.0f;
};

// A 3D box for picking: it answers ray tests and takes no part in the 2D world.
class PickBox : public SwitchableComponent {
public:
    ~PickBox() override;

    glm::vec3 center() const { return center_; }
    void setCenter(glm::vec3 center) { center_ = center; }
    glm::vec3 size() const { return size_; }
    void setSize(glm::vec3 size) { size_ = size; }
    bool isTrigger() const { return trigger_; }
    void setTrigger(bool trigger) { trigger_ = trigger; }

    // Nearest entry point of the ray within `maxDistance`; a ray that starts
    // inside the box does not hit it.
    std::optional<RaycastHit> raycast(const Ray& ray, float maxDistance) const;

    unsigned frameHooks() const override { return 0; }
    void onEnable() override;
    void onDisable() override;

private:
    friend class Physics;

    Physics* physics_ = nullptr;
    glm::vec3 center_{0.0f};
    glm::vec3 size_{1.0f};
    bool trigger_ = false;
};

}  // namespace engine
