#pragma once

namespace city {

// Registers LuaManager, PanelManager with the type registry (idempotent).
void registerScriptTypes();

}  // namespace city
