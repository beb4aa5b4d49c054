#pragma once

#include <functional>
#include <string>

#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Ref.h"

namespace engine {
class SceneObject;
}

namespace city {

// How the traffic components load their templates and style what they show.
class TrafficAssets {
public:
    using TemplateCallback = std::function<void(const engine::ObjectTemplate&)>;
    using FailureCallback = std::function<void(const std::string& reason)>;

    // Splits the bundle-asset address and loads it through the resource
    // manager; `onLoaded` runs only when at least one object arrived and the
    // first is an object template. Any other end runs `onFailed` with the
    // reason instead (at once when the load cannot start, answering false);
    // without `onFailed` a load that cannot start is logged.
    static bool loadTemplate(const std::string& address, TemplateCallback onLoaded,
                             FailureCallback onFailed = {});
    // loadTemplate for an address many components ask for. Its first failure
    // is warned about once, naming it as `what` with `without` (what goes on
    // without it); after that the address is not asked for again and
    // `onLoaded` never runs for it.
    static void loadShared(const std::string& address, const std::string& what,
                           const std::string& without, TemplateCallback onLoaded);

    // The render queue of the object's own sprite material, when it has a sprite.
    static void setRenderQueue(engine::SceneObject& object, int queue);
    // The alpha of the object's own sprite material, when it has a sprite.
    static void setAlpha(engine::SceneObject& object, float alpha);
};

}  // namespace city
