/*
 * Draws the mesh found on its own object at each call, using the object's world matrix and current
 * material, or nothing when there is no mesh.
 */
#include "engine/render/MeshDrawable.h"

#include "engine/render/MeshHolder.h"
#include "engine/render/RenderContext.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace engine {

void MeshDrawable::draw(RenderContext& context) {
    auto* filter = sceneObject().getComponent<MeshHolder>();
    if (!filter || !filter->mesh) return;
    Ref<Material> material = baseMaterial();
    context.drawMesh(placement().localToWorldMatrix(), *filter->mesh, material.get());
}

}  // namespace engine
