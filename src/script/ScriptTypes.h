#pragma once

namespace city {

// Registers LuaManager, PanelManager, LuaBehaviour, MyLuaBehaviour with the type registry
// (idempotent).
void registerScriptTypes();

}  // namespace city
