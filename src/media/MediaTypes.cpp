#include "media/MediaTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "media/SoundManager.h"

namespace city {

void registerMediaTypes() {
    auto& types = engine::TypeRegistry::instance();
    types.add<SoundManager>("SoundManager", "Manager");
}

}  // namespace city
