#include "script/ScriptTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "script/LuaBehaviour.h"
#include "script/LuaManager.h"
#include "script/MyLuaBehaviour.h"
#include "script/PanelManager.h"

namespace city {

void registerScriptTypes() {
    // Start-up and the script bindings both ask; each field is registered once.
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    types.add<LuaManager>("LuaManager", "Manager");
    types.add<PanelManager>("PanelManager", "Manager");
    types.add<LuaBehaviour>("LuaBehaviour", "View");
    types.add<MyLuaBehaviour>("MyLuaBehaviour", "Base")
        .field("ScriptName", &MyLuaBehaviour::ScriptName);
}

}  // namespace city
