#pragma once

#include <vector>

#include "engine/render/RenderTarget.h"
#include "engine/scene/Ref.h"

namespace engine {
class Drawable;
class SceneObject;
}  // namespace engine

namespace engine::gui {

// Shows a scene object inside the UI: collects the renderers of the object
// and its children and draws them, seen from straight in front of the
// object one pixel per 1/100 unit, into an image the size of its graph.
// Whether UI masks clip that image is its stencil switch.
class ObjectHolder {
public:
    explicit ObjectHolder(Ref<SceneObject> object);
    ~ObjectHolder();
    ObjectHolder(const ObjectHolder&) = delete;
    ObjectHolder& operator=(const ObjectHolder&) = delete;

    Ref<SceneObject> object() const { return object_; }
    // Collects the renderers again (after the object's children changed), inactive
    // ones too: they draw once they are active.
    void collect();
    const std::vector<Ref<Drawable>>& renderers() const { return renderers_; }
    bool clippedByMasks() const { return clipped_; }
    void setClippedByMasks(bool on) { clipped_ = on; }

    // Draws the renderers into an image of the size (reused while it fits);
    // null when the object is gone or the size is empty.
    RenderTarget* draw(int width, int height);

private:
    Ref<SceneObject> object_;
    std::vector<Ref<Drawable>> renderers_;
    Ref<SceneObject> cameraObject_;
    Ref<RenderTarget> image_;
    bool clipped_ = true;
};

}  // namespace engine::gui
