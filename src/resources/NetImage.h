#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/assets/Texture.h"
#include "engine/scene/Ref.h"

namespace city {

// One picture of the network image cache.
struct NetImage {
    engine::Ref<engine::Texture> spriteObj;
    // Last use, in 100 ns ticks of the local clock.
    std::int64_t useTime = 0;
    std::string abName;
};

// A caller waiting for a picture's download. The script callback hears the
// texture, and the address when the picture came from the memory cache.
struct LoadNetAssetRequest {
    using ScriptFunc =
        std::function<void(engine::Ref<engine::Texture>, const std::string* cachedUrl)>;
    using NativeFunc = std::function<void(engine::Ref<engine::Texture>, const std::string& url)>;

    ScriptFunc luaFunc;
    NativeFunc sharpFunc;
    std::string url;
};

}  // namespace city
