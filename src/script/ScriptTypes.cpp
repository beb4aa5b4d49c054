/*
 * Enters the script components in the engine's type registry under the names that native lookups
 * and scripts use, each with the name of its base class and, for two of them, the member fields
 * that can be reached by name.
 */
#include "script/ScriptTypes.h"

#include "engine/scene/TypeRegistry.h"
#include "script/LuaBehaviour.h"
#include "script/LuaManager.h"
#include "script/LuaTouchDispatcher.h"
#include "script/MyLuaBehaviour.h"
#include "script/PanelManager.h"

namespace city {

void registerScriptTypes() {
    // Start-up and the script bindings both ask; each field is registered once.
    static bool registered = false;
    // The flag is set before the first add, so a repeated call returns without touching the
    // registry. It is a plain static without a lock, so calls are expected one after another, not
    // from two threads at once.
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    types.add<LuaManager>("LuaManager", "Manager");
    types.add<PanelManager>("PanelManager", "Manager");
    types.add<LuaBehaviour>("LuaBehaviour", "View");
    types.add<MyLuaBehaviour>("MyLuaBehaviour", "Base")
        .field("ScriptName", &MyLuaBehaviour::ScriptName);
    using D = LuaTouchDispatcher;
    // The base is given as a name, so ScriptName, registered for MyLuaBehaviour just above, is not
    // listed again here.
    types.add<D>("LuaTouchDispatcher", "MyLuaBehaviour")
        .field("EventNameForTouch", &D::EventNameForTouch)
        .field("EventNameMoveEnd", &D::EventNameMoveEnd)
        .field("EventGetGameCenterId", &D::EventGetGameCenterId)
        .field("EventNameMoveBegin", &D::EventNameMoveBegin)
        .field("EventNameScaleChanged", &D::EventNameScaleChanged)
        .field("EventNameTouchUI", &D::EventNameTouchUI)
        .field("EventNameOnClickDepartmentArea", &D::EventNameOnClickDepartmentArea)
        .field("EventNameOnSetMapFinished", &D::EventNameOnSetMapFinished)
        .field("EventNameOnSeaNpc", &D::EventNameOnSeaNpc)
        .field("EventNameStopNpc", &D::EventNameStopNpc)
        .field("EventNameOnMove", &D::EventNameOnMove);
}

}  // namespace city
