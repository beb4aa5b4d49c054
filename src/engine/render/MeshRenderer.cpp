/*
 * Looks up the object's MeshFilter on each draw and hands its mesh, world matrix and shared
 * material to the context; without a mesh it draws nothing.
 */
#include "engine/render/MeshRenderer.h"

#include "engine/render/MeshFilter.h"
#include "engine/render/RenderContext.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace engine {

void MeshRenderer::draw(RenderContext& context) {
    auto* filter = gameObject().getComponent<MeshFilter>();
    if (!filter || !filter->mesh) return;
    Ref<Material> material = sharedMaterial();
    context.drawMesh(transform().localToWorldMatrix(), *filter->mesh, material.get());
}

}  // namespace engine
