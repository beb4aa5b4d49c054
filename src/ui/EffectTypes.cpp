/*
 * Describes the effect components to the type registry, each under a name with its base type and
 * its fields, so that they can be reached by name; a static flag limits this to the first call.
 */
#include "ui/EffectTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "ui/EffectAutoDestruction.h"
#include "ui/EffectDelay.h"
#include "ui/EffectLoader.h"
#include "ui/EffectScale.h"
#include "ui/EffectSortingObject.h"

namespace city {

void registerEffectTypes() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    // Field names are separate strings, so renaming a member does not rename its registered field.
    // The running state (_timer, _done, _lastTime) is registered beside the settings.
    types.add<EffectDelay>("EffectDelay", "SwitchableComponent")
        .field("activeTool", &EffectDelay::activeTool)
        .field("delayTime", &EffectDelay::delayTime)
        .field("ignoreTimeScale", &EffectDelay::ignoreTimeScale)
        .field("_timer", &EffectDelay::_timer)
        .field("_done", &EffectDelay::_done)
        .field("_lastTime", &EffectDelay::_lastTime);
    types.add<EffectScale>("EffectScale", "SwitchableComponent")
        .field("Scale", &EffectScale::Scale)
        .field("currentScale", &EffectScale::currentScale)
        .field("Speed", &EffectScale::Speed)
        .field("currentSpeed", &EffectScale::currentSpeed)
        .field("AutoLoop", &EffectScale::AutoLoop)
        .field("LoopTime", &EffectScale::LoopTime);
    // m_callback is not registered and is set through Initialize. For fields holding references,
    // the third argument names the type referred to.
    types.add<EffectAutoDestruction>("EffectAutoDestruction", "SwitchableComponent")
        .field("m_particleSystems", &EffectAutoDestruction::m_particleSystems, "ParticleEmitter")
        .field("m_bDestory", &EffectAutoDestruction::m_bDestory);
    types.add<EffectLoader>("EffectLoader", "SwitchableComponent")
        .field("Effects", &EffectLoader::Effects, "ObjectTemplate");
    // The reference r is registered with its target type too; left empty, start() takes the
    // renderer on the object itself.
    types.add<EffectSortingObject>("EffectSortingObject", "SwitchableComponent")
        .field("isAllowCustom", &EffectSortingObject::isAllowCustom)
        .field("sortIndex", &EffectSortingObject::sortIndex)
        .field("curIndex", &EffectSortingObject::curIndex)
        .field("isChild", &EffectSortingObject::isChild)
        .field("r", &EffectSortingObject::r, "Drawable");
}

}  // namespace city
