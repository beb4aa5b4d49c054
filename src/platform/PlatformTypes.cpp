/*
 * Makes the platform components known to the type registry by name, with the fields and the
 * message handler that can be reached through it; calls after the first return at once.
 */
#include "platform/PlatformTypes.h"

#include "engine/assets/Texture.h"
#include "engine/scene/TypeRegistry.h"
#include "platform/DownloadObbExample.h"
#include "platform/Fps.h"
#include "platform/SDKManager.h"

namespace city {

void registerPlatformTypes() {
    static bool registered = false;
    if (registered) return;
    // Set before the registration work, so a call made during it returns too.
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    // The shell delivers SDK results as a message to the manager host object.
    types.add<SDKManager>("SDKManager", "Manager")
        .method(SDKManager::kResultHandler, [](SDKManager& sdk, const engine::Value& text) {
            sdk.OnGameSDKCallBack(text.toString());
        });
    types.add<Fps>("Fps", "SwitchableComponent")
        .field("m_fontSize", &Fps::m_fontSize)
        .field("m_background", &Fps::m_background, "Texture");
    types.add<DownloadObbExample>("DownloadObbExample", "Component")
        .field("downloadUrl", &DownloadObbExample::downloadUrl);
}

}  // namespace city
