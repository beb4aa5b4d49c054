/*
 * Collects the particle emitters below the object once at start, then polls them each frame until
 * none is running.
 */
#include "ui/EffectAutoDestruction.h"

#include "engine/scene/Object.h"
#include "engine/scene/SceneObject.h"

namespace city {

void EffectAutoDestruction::Initialize(std::function<void()> callback, bool bDestory) {
    m_callback = std::move(callback);
    m_bDestory = bDestory;
}

void EffectAutoDestruction::start() {
    m_particleSystems.clear();
    for (auto* system : sceneObject().getComponentsInChildren<engine::ParticleEmitter>())
        m_particleSystems.emplace_back(*system);
}

// An emitter that is gone counts as stopped, so an effect without emitters ends on its first
// update.
void EffectAutoDestruction::update() {
    for (const auto& system : m_particleSystems)
        if (system && !system->stopped()) return;
    if (m_callback) m_callback();
    if (m_bDestory)
        engine::destroy(sceneObject());
    else
        sceneObject().setActive(false);
}

}  // namespace city
