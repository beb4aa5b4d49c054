#include "script/ScriptTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "script/LuaManager.h"
#include "script/PanelManager.h"

namespace city {

void registerScriptTypes() {
    auto& types = engine::TypeRegistry::instance();
    types.add<LuaManager>("LuaManager", "Manager");
    types.add<PanelManager>("PanelManager", "Manager");
}

}  // namespace city
