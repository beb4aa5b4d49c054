#pragma once

#include <glm/vec3.hpp>

#include "engine/scene/SwitchableComponent.h"

namespace city {

// Tells whether a screen point lands on the 2D shape of its object.
class UIPanelClickMgr : public engine::SwitchableComponent {
public:
    // The point goes to the world through the main camera; true when the
    // object's polygon collider or else its box collider contains it. False
    // without a main camera or a collider.
    bool Isclick(glm::vec3 clickScreenPos) const;

    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
