/*
 * Turns each live particle into a square that faces the camera, built from the camera's right and
 * up axes and sent to the context with the particle's colour.
 */
#include "engine/render/ParticleDrawable.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/ParticleEmitter.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderContext.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace engine {

void ParticleDrawable::draw(RenderContext& context) {
    auto* system = sceneObject().getComponent<ParticleEmitter>();
    if (!system || system->count() == 0) return;
    Ref<Material> material = baseMaterial();
    const glm::quat facing = context.camera().placement().rotation();
    const glm::vec3 right = facing * glm::vec3(1, 0, 0);
    const glm::vec3 up = facing * glm::vec3(0, 1, 0);
    const glm::vec3 scale = placement().worldScale();
    // The largest axis scales both sides, so quads stay square: a scale of (1, -3, 2) gives 3.
    const float scaleFactor = std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
    static const std::array<glm::vec2, 4> kUv = {glm::vec2(0, 0), glm::vec2(0, 1), glm::vec2(1, 1),
                                                 glm::vec2(1, 0)};
    for (const Particle& particle : system->particles()) {
        const float half = 0.5f * particle.size * scaleFactor;
        // Particles shrunk to nothing, or on an object of zero scale, emit no quad.
        if (half <= 0.0f) continue;
        const glm::vec3 centre = system->worldPosition(particle);
        const glm::vec3 r = right * half, u = up * half;
        // The corners run bottom-left, top-left, top-right, bottom-right, and must keep the order
        // of kUv.
        context.drawQuad({centre - r - u, centre - r + u, centre + r + u, centre + r - u}, kUv,
                         particle.color, nullptr, material.get());
    }
}

}  // namespace engine
