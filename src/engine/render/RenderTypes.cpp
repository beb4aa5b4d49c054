#include "engine/render/RenderTypes.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/SkinnedMeshRenderer.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

void registerCamera(TypeRegistry& registry) {
    registry.add<Camera>("Camera", "Behaviour")
        .property(
            "orthographic", ValueType::Bool, [](const Camera& c) { return c.orthographic(); },
            [](Camera& c, const Value& v) { c.setOrthographic(v.toBool()); })
        .property(
            "orthographicSize", ValueType::Float,
            [](const Camera& c) { return c.orthographicSize(); },
            [](Camera& c, const Value& v) { c.setOrthographicSize(v.toFloat()); })
        .property(
            "fieldOfView", ValueType::Float, [](const Camera& c) { return c.fieldOfView(); },
            [](Camera& c, const Value& v) { c.setFieldOfView(v.toFloat()); })
        .property(
            "nearClipPlane", ValueType::Float, [](const Camera& c) { return c.nearClipPlane(); },
            [](Camera& c, const Value& v) { c.setNearClipPlane(v.toFloat()); })
        .property(
            "farClipPlane", ValueType::Float, [](const Camera& c) { return c.farClipPlane(); },
            [](Camera& c, const Value& v) { c.setFarClipPlane(v.toFloat()); })
        .property(
            "depth", ValueType::Float, [](const Camera& c) { return c.depth(); },
            [](Camera& c, const Value& v) { c.setDepth(v.toFloat()); })
        .property(
            "cullingMask", ValueType::Int, [](const Camera& c) { return c.cullingMask(); },
            [](Camera& c, const Value& v) { c.setCullingMask(v.toInt()); })
        .property(
            "backgroundColor", ValueType::Color,
            [](const Camera& c) { return c.backgroundColor(); },
            [](Camera& c, const Value& v) { c.setBackgroundColor(v.get<glm::vec4>()); })
        .property(
            "clearFlags", ValueType::Int,
            [](const Camera& c) { return static_cast<int>(c.clearFlags()); },
            [](Camera& c, const Value& v) {
                c.setClearFlags(static_cast<Camera::ClearFlags>(std::clamp(v.toInt(), 0, 2)));
            })
        .property(
            "targetTexture", ValueType::ObjectRef,
            [](const Camera& c) { return Ref<Object>(c.targetTexture()); },
            [](Camera& c, const Value& v) { c.setTargetTexture(v.toObject().as<RenderTexture>()); },
            "RenderTexture");
}

// The fields every renderer shares; the kinds below inherit them.
void registerRenderers(TypeRegistry& registry) {
    registry.add<Renderer>("Renderer", "Behaviour")
        .property(
            "sortingOrder", ValueType::Int, [](const Renderer& r) { return r.sortingOrder(); },
            [](Renderer& r, const Value& v) { r.setSortingOrder(v.toInt()); })
        .property(
            "sharedMaterial", ValueType::ObjectRef,
            [](const Renderer& r) { return Ref<Object>(r.sharedMaterial()); },
            [](Renderer& r, const Value& v) { r.setSharedMaterial(v.toObject().as<Material>()); },
            "Material");
    registry.add<SpriteRenderer>("SpriteRenderer", "Renderer")
        .field("sprite", &SpriteRenderer::sprite, "Sprite")
        .field("flipX", &SpriteRenderer::flipX)
        .field("flipY", &SpriteRenderer::flipY)
        .property(
            "color", ValueType::Color, [](const SpriteRenderer& r) { return r.color; },
            [](SpriteRenderer& r, const Value& v) { r.color = v.get<glm::vec4>(); });
    registry.add<MeshRenderer>("MeshRenderer", "Renderer");
    registry.add<ParticleSystemRenderer>("ParticleSystemRenderer", "Renderer");
    registry.add<SkinnedMeshRenderer>("SkinnedMeshRenderer", "Renderer");
    registry.add<MeshFilter>("MeshFilter", "Component").field("mesh", &MeshFilter::mesh, "Mesh");
}

}  // namespace

void registerRenderTypes() {
    TypeRegistry& registry = TypeRegistry::instance();
    registry.add<Mesh>("Mesh", "Object");
    registry.add<RenderTexture>("RenderTexture", "Texture2D").noFactory();
    registerCamera(registry);
    registerRenderers(registry);
}

}  // namespace engine
