#pragma once

namespace city {

// Registers UIPanelClickMgr and FadeInAndFadeOut with the type registry (idempotent).
void registerUiTypes();

}  // namespace city
