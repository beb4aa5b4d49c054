#pragma once

#include <string>

#include "engine/physics/Collider.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace engine {

// The other collider of a trigger overlap, as the trigger hooks receive it.
// It reads null once that collider is destroyed.
struct ColliderRef {
    Ref<Collider> collider;

    Collider* get() const { return collider.get(); }
    Collider* operator->() const { return collider.get(); }
    explicit operator bool() const { return static_cast<bool>(collider); }
    // The collider's object; nullptr once it is gone.
    SceneObject* sceneObject() const { return collider ? &collider->sceneObject() : nullptr; }
    // Tag and layer of the collider's object ("" and -1 once it is gone).
    const std::string& tag() const;
    int layer() const { return collider ? collider->sceneObject().layer() : -1; }
    bool hasTag(std::string_view tag) const { return collider && sceneObject()->hasTag(tag); }
};

}  // namespace engine
