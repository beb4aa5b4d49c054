// The script surface of the render layer.
#include <optional>
#include <string>

#include "engine/lua/Lua.h"
#include "engine/render/Camera.h"
#include "engine/render/MeshDrawable.h"
#include "engine/render/ParticleDrawable.h"
#include "engine/render/RenderBindings.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/RenderTypes.h"
#include "engine/render/SpriteDrawable.h"

namespace engine {
namespace {

// Entries made with registeredField pass only a name, while property entries bring their own
// getter and, where scripts may write, a setter: aspect can be assigned, but widthPixels and
// heightPixels can only be read. Each doc call describes the entry just before it, and the first
// one the class itself, so a new member has to go in together with its doc. The main property runs
// its lambda when read, so scripts get whatever Camera::main() returns at that moment.
void bindCamera(lua::ClassRegistry& classes) {
    classes.define<Camera>("Camera")
        .doc(
            "What draws the scene: a view into the world drawn onto the screen or a render target.")
        .base<SwitchableComponent>()
        .staticProperty("main", [] { return Ref<Camera>(Camera::main()); })
        .doc("The first active camera tagged MainCamera, or nil.")
        .registeredField("orthographic")
        .doc("True for a flat view, false for perspective.")
        .registeredField("orthographicSize")
        .doc("Half the view's height in world units (flat view).")
        .registeredField("fieldOfView")
        .doc("The vertical view angle in degrees (perspective).")
        .registeredField("near")
        .doc("The nearest distance it draws.")
        .registeredField("far")
        .doc("The farthest distance it draws.")
        .registeredField("drawOrder")
        .doc("Cameras draw in rising order.")
        .registeredField("layerMask")
        .doc("Which layers it draws, one bit per layer.")
        .registeredField("backgroundColor")
        .doc("The colour it clears to.")
        .registeredField("target")
        .doc("The render target it draws into, or nil for the screen.")
        .property("widthPixels", &Camera::widthPixels)
        .doc("The width of what it draws, in pixels.")
        .property("heightPixels", &Camera::heightPixels)
        .doc("The height of what it draws, in pixels.")
        .property("aspect", &Camera::aspect, &Camera::setAspect)
        .doc("Width over height.")
        .method("ScreenToWorld", &Camera::screenToWorld)
        .doc("A screen point (pixels, z the distance) in world space.", {"point"})
        .method("WorldToScreen", &Camera::worldToScreen)
        .doc("A world point in screen pixels (z the distance).", {"point"})
        .method("ScreenToView", &Camera::screenToView)
        .doc("A screen point in view space (0 to 1).", {"point"})
        .method("ViewToScreen", &Camera::viewToScreen)
        .doc("A view point (0 to 1) in screen pixels.", {"point"})
        .method("WorldToView", &Camera::worldToView)
        .doc("A world point in view space (0 to 1).", {"point"})
        .method("ViewToWorld", &Camera::viewToWorld)
        .doc("A view point (0 to 1, z the distance) in world space.", {"point"})
        .method("Render", &Camera::render)
        .doc("Draws now.");
}

// The asset layer declares Material; these are the members renderers' scripts use.
void bindMaterial(lua::ClassRegistry& classes) {
    // Uses extend, not define, so these members join the class declared elsewhere. The lambdas
    // choose between overloads: setColor takes either a colour alone or a property name and a
    // colour, so a bare &Material::setColor would be ambiguous here. drawOrder has no such clash
    // and passes its member functions directly.
    classes.extend<Material>()
        .property(
            "color", [](const Material& m) { return m.color(); },
            [](Material& m, glm::vec4 c) { m.setColor(c); })
        .doc("Its main colour.")
        .property("drawOrder", &Material::drawOrder, &Material::setDrawOrder)
        .doc("Its place in the drawing order (higher draws later).")
        .method("SetColor",
                [](Material& m, const std::string& name, glm::vec4 c) { m.setColor(name, c); })
        .doc("Sets a colour property.", {"property", "color"})
        .method("GetColor",
                [](const Material& m, const std::string& name) { return m.getColor(name); })
        .doc("A colour property.", {"property"})
        .method("SetFloat",
                [](Material& m, const std::string& name, float v) { m.setFloat(name, v); })
        .doc("Sets a number property.", {"property", "value"})
        .method("GetFloat",
                [](const Material& m, const std::string& name) { return m.getFloat(name); })
        .doc("A number property.", {"property"})
        .method("SetVector",
                [](Material& m, const std::string& name, glm::vec4 v) { m.setVector(name, v); })
        .doc("Sets a four-number property.", {"property", "value"})
        .method("HasProperty",
                [](const Material& m, const std::string& name) { return m.hasProperty(name); })
        .doc("True when the property is set.", {"property"});
}

// Drawable is defined before the three classes that name it as their base, and they take material,
// baseMaterial and drawOrder from it instead of repeating them.
void bindDrawables(lua::ClassRegistry& classes) {
    // The material getter takes a non-const Drawable because a read can change it: the first one
    // makes the drawable's own material from the base one. Scripts that only want to look at the
    // shared material should read baseMaterial, which avoids that copy.
    classes.define<Drawable>("Drawable")
        .doc("A component that draws its scene object.")
        .base<SwitchableComponent>()
        .property(
            "material", [](Drawable& r) { return Ref<Material>(r.material()); },
            [](Drawable& r, Material* m) { r.setMaterial(Ref<Material>(m)); })
        .doc("Its own material (made from the base one on first use).")
        .registeredField("baseMaterial")
        .doc("The material it shares with others.")
        .registeredField("drawOrder")
        .doc("Its place among drawables of the same material order (higher draws later).");
    // The tint is a per-channel factor: white (1, 1, 1, 1) leaves the sprite as it is, while (1,
    // 0.5, 0.5, 1) halves its green and blue. SpriteDrawable::draw reads all three fields afresh,
    // so a change made by a script shows at the next draw.
    classes.define<SpriteDrawable>("SpriteDrawable")
        .doc("Draws a sprite.")
        .base<Drawable>()
        .registeredField("color")
        .doc("The tint it multiplies the sprite by.")
        .registeredField("flipX")
        .doc("True to mirror it left to right.")
        .registeredField("flipY")
        .doc("True to mirror it top to bottom.");
    // Adds no members of its own, nor does ParticleDrawable below; on both, scripts work with what
    // Drawable offers.
    classes.define<MeshDrawable>("MeshDrawable")
        .doc("Draws the mesh of its object's mesh holder.")
        .base<Drawable>();
    classes.define<ParticleDrawable>("ParticleDrawable")
        .doc("Draws its object's particles.")
        .base<Drawable>();
}

// A target is an Object, not a component, so it belongs to no scene object. Scripts get one with
// Borrow and hand it back with Return; the two calls are meant to be paired, as the targets come
// from a shared pool. Width and height have no setters, so a different size means borrowing
// another target.
void bindRenderTarget(lua::ClassRegistry& classes) {
    classes.define<RenderTarget>("RenderTarget")
        .doc("A picture a camera draws into.")
        .base<Object>()
        .property("width", [](const RenderTarget& t) { return t.width(); })
        .doc("Its width in pixels.")
        .property("height", [](const RenderTarget& t) { return t.height(); })
        .doc("Its height in pixels.")
        .staticFunction("Borrow",
                        [](int width, int height, std::optional<int> depth) {
                            // The depth argument may be left out and then counts as 0: Borrow(256,
                            // 128) asks for (256, 128, 0), and Borrow(256, 128, 24) passes the 24
                            // on.
                            return RenderTarget::borrow(width, height, depth.value_or(0));
                        })
        .doc("A target of that size from the shared pool.", {"width", "height", "depthBits"})
        .staticFunction("Return",
                        [](RenderTarget* t) { RenderTarget::giveBack(Ref<RenderTarget>(t)); })
        .doc("Gives a borrowed target back to the pool.", {"target"});
}

}  // namespace

// Registers the render types before binding any class, because the registeredField entries in the
// helpers give only field names and depend on the registered types for the rest. Keep that call
// first when adding another helper.
void RenderBindings::bind(lua::State& state) {
    registerRenderTypes();
    lua::ClassRegistry& classes = state.classes();
    bindMaterial(classes);
    bindCamera(classes);
    bindDrawables(classes);
    bindRenderTarget(classes);
}

}  // namespace engine
