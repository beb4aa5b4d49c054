// The script surface of the render layer.
#include <optional>
#include <string>

#include "engine/lua/Lua.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawable.h"
#include "engine/render/ParticleDrawable.h"
#include "engine/render/RenderBindings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/SpriteDrawable.h"

namespace engine {
namespace {

void bindCamera(lua::ClassRegistry& classes) {
    classes.define<Camera>("Camera")
        .base<SwitchableComponent>()
        .staticProperty("main", [] { return Ref<Camera>(Camera::main()); })
        .property("orthographic", &Camera::orthographic, &Camera::setOrthographic)
        .property("orthographicSize", &Camera::orthographicSize, &Camera::setOrthographicSize)
        .property("fieldOfView", &Camera::fieldOfView, &Camera::setFieldOfView)
        .property("near", &Camera::near, &Camera::setNear)
        .property("far", &Camera::far, &Camera::setFar)
        .property("drawOrder", &Camera::drawOrder, &Camera::setDrawOrder)
        .property("layerMask", &Camera::layerMask, &Camera::setLayerMask)
        .property("backgroundColor", &Camera::backgroundColor, &Camera::setBackgroundColor)
        .property("target", &Camera::target,
                  [](Camera& c, RenderTarget* t) { c.setTarget(Ref<RenderTarget>(t)); })
        .property("widthPixels", &Camera::widthPixels)
        .property("heightPixels", &Camera::heightPixels)
        .property("aspect", &Camera::aspect, &Camera::setAspect)
        .method("ScreenToWorld", &Camera::screenToWorld)
        .method("WorldToScreen", &Camera::worldToScreen)
        .method("ScreenToView", &Camera::screenToView)
        .method("ViewToScreen", &Camera::viewToScreen)
        .method("WorldToView", &Camera::worldToView)
        .method("ViewToWorld", &Camera::viewToWorld)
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
        .property("drawOrder", &Material::drawOrder, &Material::setDrawOrder)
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

void bindDrawables(lua::ClassRegistry& classes) {
    classes.define<Drawable>("Drawable")
        .base<SwitchableComponent>()
        .property(
            "material", [](Drawable& r) { return Ref<Material>(r.material()); },
            [](Drawable& r, Material* m) { r.setMaterial(Ref<Material>(m)); })
        .property("baseMaterial", &Drawable::baseMaterial,
                  [](Drawable& r, Material* m) { r.setBaseMaterial(Ref<Material>(m)); })
        .property("drawOrder", &Drawable::drawOrder, &Drawable::setDrawOrder);
    classes.define<SpriteDrawable>("SpriteDrawable")
        .base<Drawable>()
        .property(
            "color", [](const SpriteDrawable& r) { return r.color; },
            [](SpriteDrawable& r, glm::vec4 c) { r.color = c; })
        .property(
            "flipX", [](const SpriteDrawable& r) { return r.flipX; },
            [](SpriteDrawable& r, bool on) { r.flipX = on; })
        .property(
            "flipY", [](const SpriteDrawable& r) { return r.flipY; },
            [](SpriteDrawable& r, bool on) { r.flipY = on; });
    classes.define<MeshDrawable>("MeshDrawable").base<Drawable>();
    classes.define<ParticleDrawable>("ParticleDrawable").base<Drawable>();
}

void bindRenderTarget(lua::ClassRegistry& classes) {
    classes.define<RenderTarget>("RenderTarget")
        .base<Object>()
        .property("width", [](const RenderTarget& t) { return t.width(); })
        .property("height", [](const RenderTarget& t) { return t.height(); })
        .staticFunction("Borrow",
                        [](int width, int height, std::optional<int> depth) {
                            return RenderTarget::borrow(width, height, depth.value_or(0));
                        })
        .staticFunction("Return",
                        [](RenderTarget* t) { RenderTarget::giveBack(Ref<RenderTarget>(t)); });
}

}  // namespace

void RenderBindings::bind(lua::State& state) {
    lua::ClassRegistry& classes = state.classes();
    bindMaterial(classes);
    bindCamera(classes);
    bindDrawables(classes);
    bindRenderTarget(classes);
}

}  // namespace engine
