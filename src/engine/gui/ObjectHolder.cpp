/*
 * Renders a scene object's drawables into an off-screen image through a private camera. collect()
 * gathers the drawables, and draw() goes through that same list on every call, so children added
 * later appear only after another collect(). The camera is made on the first draw() that has
 * something to draw and is then kept.
 */
#include "engine/gui/ObjectHolder.h"

#include "engine/render/Camera.h"
#include "engine/render/DrawList.h"
#include "engine/render/Drawable.h"
#include "engine/render/PixelTarget.h"
#include "engine/render/RenderContext.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace engine::gui {

ObjectHolder::ObjectHolder(Ref<SceneObject> object) : object_(std::move(object)) {
    collect();
}

ObjectHolder::~ObjectHolder() {
    // Only the camera object is the holder's to destroy; the shown object lives on.
    if (cameraObject_) destroy(*cameraObject_);
}

void ObjectHolder::collect() {
    renderers_.clear();
    if (!object_) return;
    for (Drawable* d : object_->getComponentsInChildren<Drawable>(true))
        renderers_.emplace_back(d);
}

RenderTarget* ObjectHolder::draw(int width, int height) {
    if (!object_ || width <= 0 || height <= 0) return nullptr;
    if (!image_ || image_->width() != width || image_->height() != height)
        image_ = RenderTarget::create(width, height, 0, "UI graph");
    if (!cameraObject_) {
        // Its own camera, switched off so the player's cameras pass leaves it alone.
        SceneObject& holder = SceneObject::create("UI Graph Camera");
        holder.addComponent<Camera>().setEnabled(false);
        cameraObject_ = Ref<SceneObject>(holder);
    }
    auto& camera = *cameraObject_->getComponent<Camera>();
    camera.setOrthographic(true);
    // Half the image height in world units: at 100 pixels per unit, 200 pixels give 200 / 2 / 100
    // = 1.
    camera.setOrthographicSize(static_cast<float>(height) / 2.0f / SpriteDrawable::kPixelsPerUnit);
    camera.setAspect(static_cast<float>(width) / static_cast<float>(height));
    glm::vec3 at = object_->placement().position();
    // Set on each draw, so the camera follows an object that has moved.
    cameraObject_->placement().setPosition({at.x, at.y, at.z - 10.0f});

    DrawList list;
    list.clear(glm::vec4(0.0f));
    RenderContext context(camera, list, width, height);
    // The list may be older than the scene, so a renderer that is gone, disabled or inactive by
    // now is skipped.
    for (const Ref<Drawable>& renderer : renderers_)
        if (renderer && renderer->enabled() && renderer->sceneObject().isActiveInScene())
            renderer->draw(context);
    list.execute(PixelTarget::of(*image_), nullptr);
    return image_.get();
}

}  // namespace engine::gui
