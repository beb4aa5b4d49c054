/*
 * Describes cameras, drawables, meshes and render targets to the type registry, so that their
 * fields can be read and written by name through Value. Each entry pairs a name and a value type
 * with a getter and a setter, and names its parent type as a string. registerRenderTypes does the
 * work on its first call and returns at once on later ones.
 */
#include "engine/render/RenderTypes.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshDrawable.h"
#include "engine/render/MeshHolder.h"
#include "engine/render/ParticleDrawable.h"
#include "engine/render/SkinnedMeshDrawable.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/TypeRegistry.h"

namespace engine {
namespace {

// Writes go through Camera's own setters, so any rule they apply holds for registry writes too.
// The names are what callers look up: renaming a C++ method is free, renaming a string is not.
// Note that drawOrder is a Float here but an Int on Drawable.
void registerCamera(TypeRegistry& registry) {
    registry.add<Camera>("Camera", "SwitchableComponent")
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
            "near", ValueType::Float, [](const Camera& c) { return c.near(); },
            [](Camera& c, const Value& v) { c.setNear(v.toFloat()); })
        .property(
            "far", ValueType::Float, [](const Camera& c) { return c.far(); },
            [](Camera& c, const Value& v) { c.setFar(v.toFloat()); })
        .property(
            "drawOrder", ValueType::Float, [](const Camera& c) { return c.drawOrder(); },
            [](Camera& c, const Value& v) { c.setDrawOrder(v.toFloat()); })
        .property(
            "layerMask", ValueType::Int, [](const Camera& c) { return c.layerMask(); },
            [](Camera& c, const Value& v) { c.setLayerMask(v.toInt()); })
        .property(
            "backgroundColor", ValueType::Color,
            [](const Camera& c) { return c.backgroundColor(); },
            [](Camera& c, const Value& v) { c.setBackgroundColor(v.get<glm::vec4>()); })
        .property(
            "clearFlags", ValueType::Int,
            [](const Camera& c) { return static_cast<int>(c.clearFlags()); },
            [](Camera& c, const Value& v) {
                // The number is clamped before the cast, so no value outside the range 0 to 2
                // becomes an enum: 7 turns into 2 and -1 into 0.
                c.setClearFlags(static_cast<Camera::ClearFlags>(std::clamp(v.toInt(), 0, 2)));
            })
        .property(
            "target", ValueType::ObjectRef, [](const Camera& c) { return Ref<Object>(c.target()); },
            [](Camera& c, const Value& v) { c.setTarget(v.toObject().as<RenderTarget>()); },
            "RenderTarget");
}

// The fields every renderer shares; the kinds below inherit them.
void registerDrawables(TypeRegistry& registry) {
    // The base comes first because the entries after it name "Drawable" as their parent. The
    // trailing "Material" names the type the reference holds.
    registry.add<Drawable>("Drawable", "SwitchableComponent")
        .property(
            "drawOrder", ValueType::Int, [](const Drawable& r) { return r.drawOrder(); },
            [](Drawable& r, const Value& v) { r.setDrawOrder(v.toInt()); })
        .property(
            "baseMaterial", ValueType::ObjectRef,
            [](const Drawable& r) { return Ref<Object>(r.baseMaterial()); },
            [](Drawable& r, const Value& v) { r.setBaseMaterial(v.toObject().as<Material>()); },
            "Material");
    // Plain members are bound by member pointer; `color` is spelled out as a property so that it
    // is listed as a Color.
    registry.add<SpriteDrawable>("SpriteDrawable", "Drawable")
        .field("sprite", &SpriteDrawable::sprite, "Sprite")
        .field("flipX", &SpriteDrawable::flipX)
        .field("flipY", &SpriteDrawable::flipY)
        .property(
            "color", ValueType::Color, [](const SpriteDrawable& r) { return r.color; },
            [](SpriteDrawable& r, const Value& v) { r.color = v.get<glm::vec4>(); });
    // These three add no fields of their own and offer just what they inherit.
    registry.add<MeshDrawable>("MeshDrawable", "Drawable");
    registry.add<ParticleDrawable>("ParticleDrawable", "Drawable");
    registry.add<SkinnedMeshDrawable>("SkinnedMeshDrawable", "Drawable");
    // Its parent is Component, not SwitchableComponent, as a holder only carries a mesh and draws
    // nothing.
    registry.add<MeshHolder>("MeshHolder", "Component").field("mesh", &MeshHolder::mesh, "Mesh");
}

}  // namespace

void registerRenderTypes() {
    // Every render system asks; the registry keeps one copy of each field.
    static bool registered = false;
    // The flag is a plain bool with no lock, so render systems must be created on one thread.
    if (registered) return;
    registered = true;
    TypeRegistry& registry = TypeRegistry::instance();
    registry.add<Mesh>("Mesh", "Object");
    // RenderTarget has no default constructor, as it needs a size and depth, so it is registered
    // without a factory.
    registry.add<RenderTarget>("RenderTarget", "Texture").noFactory();
    registerCamera(registry);
    registerDrawables(registry);
}

}  // namespace engine
