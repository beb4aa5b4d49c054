#pragma once

namespace engine::gui {

// Registers WorldPanel with the type registry (idempotent).
void registerGuiTypes();

}  // namespace engine::gui
