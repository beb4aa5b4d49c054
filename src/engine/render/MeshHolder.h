#pragma once

#include "engine/render/Mesh.h"
#include "engine/scene/Component.h"

namespace engine {

// Holds the mesh a MeshDrawable on the same object draws.
class MeshHolder : public Component {
public:
    Ref<Mesh> mesh;

    unsigned frameHooks() const override { return 0; }
};

}  // namespace engine
