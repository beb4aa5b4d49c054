// The script surface of the render layer.
#include <optional>
#include <string>

#include "engine/lua/Lua.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/ParticleSystemRenderer.h"
#include "engine/render/RenderBindings.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"

namespace engine {
namespace {

void bindCamera(lua::ClassRegistry& classes) {
    classes.define<Camera>("Camera")
        .base<Behaviour>()
        .staticProperty("main", [] { return Ref<Camera>(Camera::main()); })
        .property("orthographic", &Camera::orthographic, &Camera::setOrthographic)
        .property("orthographicSize", &Camera::orthographicSize, &Camera::setOrthographicSize)
        .property("fieldOfView", &Camera::fieldOfView, &Camera::setFieldOfView)
        .property("nearClipPlane", &Camera::nearClipPlane, &Camera::setNearClipPlane)
        .property("farClipPlane", &Camera::farClipPlane, &Camera::setFarClipPlane)
        .property("depth", &Camera::depth, &Camera::setDepth)
        .property("cullingMask", &Camera::cullingMask, &Camera::setCullingMask)
        .property("backgroundColor", &Camera::backgroundColor, &Camera::setBackgroundColor)
        .property("targetTexture", &Camera::targetTexture,
                  [](Camera& c, RenderTexture* t) { c.setTargetTexture(Ref<RenderTexture>(t)); })
        .property("pixelWidth", &Camera::pixelWidth)
        .property("pixelHeight", &Camera::pixelHeight)
        .property("aspect", &Camera::aspect, &Camera::setAspect)
        .method("ScreenToWorldPoint", &Camera::screenToWorldPoint)
        .method("WorldToScreenPoint", &Camera::worldToScreenPoint)
        .method("ScreenToViewportPoint", &Camera::screenToViewportPoint)
        .method("ViewportToScreenPoint", &Camera::viewportToScreenPoint)
        .method("WorldToViewportPoint", &Camera::worldToViewportPoint)
        .method("ViewportToWorldPoint", &Camera::viewportToWorldPoint)
        .method("Render", &Camera::render);
}

// Materials may already be bound by the resource layer; the members the
// renderers' scripts use are added either way.
void bindMaterial(lua::ClassRegistry& classes) {
    const bool fresh = classes.find(typeid(Material)) == nullptr;
    auto material = classes.define<Material>("Material");
    if (fresh) material.base<Object>();
    material
        .property(
            "color", [](const Material& m) { return m.color(); },
            [](Material& m, glm::vec4 c) { m.setColor(c); })
        .property("renderQueue", &Material::renderQueue, &Material::setRenderQueue)
        .method("SetColor",
                [](Material& m, const std::string& name, glm::vec4 c) { m.setColor(name, c); })
        .method("GetColor",
                [](const Material& m, const std::string& name) { return m.getColor(name); })
        .method("SetFloat",
                [](Material& m, const std::string& name, float v) { m.setFloat(name, v); })
        .method("GetFloat",
                [](const Material& m, const std::string& name) { return m.getFloat(name); })
        .method("SetVector",
                [](Material& m, const std::string& name, glm::vec4 v) { m.setVector(name, v); })
        .method("HasProperty",
                [](const Material& m, const std::string& name) { return m.hasProperty(name); });
}

void bindRenderers(lua::ClassRegistry& classes) {
    classes.define<Renderer>("Renderer")
        .base<Behaviour>()
        .property(
            "material", [](Renderer& r) { return Ref<Material>(r.material()); },
            [](Renderer& r, Material* m) { r.setMaterial(Ref<Material>(m)); })
        .property("sharedMaterial", &Renderer::sharedMaterial,
                  [](Renderer& r, Material* m) { r.setSharedMaterial(Ref<Material>(m)); })
        .property("sortingOrder", &Renderer::sortingOrder, &Renderer::setSortingOrder);
    classes.define<SpriteRenderer>("SpriteRenderer")
        .base<Renderer>()
        .property(
            "color", [](const SpriteRenderer& r) { return r.color; },
            [](SpriteRenderer& r, glm::vec4 c) { r.color = c; })
        .property(
            "flipX", [](const SpriteRenderer& r) { return r.flipX; },
            [](SpriteRenderer& r, bool on) { r.flipX = on; })
        .property(
            "flipY", [](const SpriteRenderer& r) { return r.flipY; },
            [](SpriteRenderer& r, bool on) { r.flipY = on; });
    classes.define<MeshRenderer>("MeshRenderer").base<Renderer>();
    classes.define<ParticleSystemRenderer>("ParticleSystemRenderer").base<Renderer>();
}

void bindRenderTexture(lua::ClassRegistry& classes) {
    classes.define<RenderTexture>("RenderTexture")
        .base<Object>()
        .property("width", [](const RenderTexture& t) { return t.width(); })
        .property("height", [](const RenderTexture& t) { return t.height(); })
        .staticFunction("GetTemporary",
                        [](int width, int height, std::optional<int> depth) {
                            return RenderTexture::getTemporary(width, height, depth.value_or(0));
                        })
        .staticFunction("ReleaseTemporary", [](RenderTexture* t) {
            RenderTexture::releaseTemporary(Ref<RenderTexture>(t));
        });
}

}  // namespace

void RenderBindings::bind(lua::State& state) {
    lua::ClassRegistry& classes = state.classes();
    bindMaterial(classes);
    bindCamera(classes);
    bindRenderers(classes);
    bindRenderTexture(classes);
}

}  // namespace engine
