#pragma once

namespace engine {

class Camera;
class RenderTarget;

// Implemented by components that sit on a camera's object and take part in
// its rendering (a reduced-resolution pass, a post effect). Only active and
// enabled components are called.
class CameraEffect {
public:
    virtual ~CameraEffect() = default;

    // Before the camera collects its renderers; may change its target.
    virtual void onPreCull(Camera& camera) {}
    // After the camera drew (and after any image step).
    virtual void onPostRender(Camera& camera) {}
    // When true, the camera draws into a temporary image and hands it here;
    // the effect must fill `destination` (none: the screen), typically by a blit.
    virtual bool wantsRenderImage() const { return false; }
    virtual void onRenderImage(Camera& camera, RenderTarget& source, RenderTarget* destination) {}
    // Asked before the camera draws into `image` (its target) without image
    // steps: true to be handed each band of it as soon as it is drawn, while
    // it is still in cache, through onRowsDrawn on the drawing threads.
    virtual bool takesRowsAsDrawn(Camera& camera, const RenderTarget& image) { return false; }
    virtual void onRowsDrawn(const RenderTarget& image, int rowBegin, int rowEnd) {}
};

}  // namespace engine
