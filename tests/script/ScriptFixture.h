#pragma once

#include <string>

#include "assembly/GameApp.h"
#include "engine/lua/State.h"
#include "resources/BundleFixture.h"
#include "script/LuaManager.h"

namespace city::test {

// A script host beside the resource manager, its interpreter made by Init.
class ScriptFixture : public BundleFixture {
protected:
    ScriptFixture() {
        GameApp::install();
        lua_ = &host_->addComponent<LuaManager>();
        AppFacade::instance().addManager(ManagerName::Lua, *lua_);
    }

    void startInterpreter() {
        lua_->startRoutine(lua_->Init());
        for (int i = 0; i < 5 && !lua_->lua(); ++i)
            settle();
        settle(3);
        ASSERT_NE(lua_->lua(), nullptr);
    }
    engine::lua::State& state() { return *lua_->lua(); }
    // A script source under the bundle sources, for build().
    void writeScript(const std::string& file, const std::string& source) {
        writeSource(file, source);
    }
    // {"file": file, "name": "<name>.bytes", "type": "text"}
    static std::string scriptEntry(const std::string& file) {
        const std::string name = file.substr(file.rfind('/') + 1);
        return R"({"file": ")" + file + R"(", "name": ")" + name + R"(.bytes", "type": "text"})";
    }

    LuaManager* lua_ = nullptr;
};

}  // namespace city::test
