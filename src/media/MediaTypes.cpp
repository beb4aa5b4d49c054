/*
 * Enters the three media classes in the engine's type registry, once per process.
 */
#include "media/MediaTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "media/SoundManager.h"
#include "media/VideoManager.h"
#include "media/VideoPlayer.h"

namespace city {

void registerMediaTypes() {
    // Set before the adds, so a repeated call returns without entering the names twice.
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    types.add<SoundManager>("SoundManager", "Manager");
    types.add<VideoPlayer>("VideoPlayer", "SwitchableComponent");
    types.add<VideoManager>("VideoManager", "SwitchableComponent");
}

}  // namespace city
