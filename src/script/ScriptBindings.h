#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the script bridge: LuaManager, LuaHelper,
// PanelManager, LuaBehaviour, MyLuaBehaviour and Util.CallMethod.
class ScriptBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
