#pragma once

#include "engine/render/Drawable.h"

namespace engine {

// Draws the live particles of the ParticleEmitter on its object as quads
// facing the camera, `size` world units wide (times the object's scale),
// coloured by each particle and tinted by the material's colour and texture.
class ParticleDrawable : public Drawable {
public:
    static constexpr int kTransparentQueue = 3000;

    void draw(RenderContext& context) override;

protected:
    int defaultRenderQueue() const override { return kTransparentQueue; }
};

}  // namespace engine
