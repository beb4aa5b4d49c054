/*
 * Adds two UI components to the type registry by name, one of them with its two flags as fields.
 */
#include "ui/UiTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "ui/FadeInAndFadeOut.h"
#include "ui/UIPanelClickMgr.h"

namespace city {

void registerUiTypes() {
    static bool registered = false;
    if (registered) return;
    // Set before the adds, so later calls return at once.
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    types.add<UIPanelClickMgr>("UIPanelClickMgr", "SwitchableComponent");
    types.add<FadeInAndFadeOut>("FadeInAndFadeOut", "SwitchableComponent")
        .field("IsFadeIn", &FadeInAndFadeOut::IsFadeIn)
        .field("IsFadeOut", &FadeInAndFadeOut::IsFadeOut);
}

}  // namespace city
