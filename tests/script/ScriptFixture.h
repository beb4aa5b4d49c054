#pragma once

#include <string>

#include "assembly/GameApp.h"
#include "engine/lua/State.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"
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
    // Writes the module scripts/NAME.lua, builds the bundles (JSON of
    // bundles.json's "bundles") and loads their manifest when given, then
    // starts the script host with scripts/ on its search path.
    void startWithModule(const std::string& name, const std::string& source,
                         const std::string& bundles = {}) {
        writeSource("scripts/" + name + ".lua", source);
        if (!bundles.empty()) {
            build(bundles);
            initialize();
        }
        startInterpreter();
        if (HasFatalFailure()) return;
        state().addSearchPath((sources() / "scripts").string());
    }
    // The map root "mapMgr" from a scene document: a touch dispatcher bound
    // to the module `script` (none when empty), then `components` (JSON
    // objects, comma-separated).
    static engine::SceneObject& makeMapRootWith(const std::string& script,
                                                const std::string& components = {}) {
        std::string list;
        if (!script.empty())
            list =
                R"({"type": "LuaTouchDispatcher", "fields": {"ScriptName": ")" + script + R"("}})";
        if (!components.empty()) list += (list.empty() ? "" : ", ") + components;
        auto roots = engine::SceneDocument::parse(
                         R"({"objects": [{"name": "mapMgr", "components": [)" + list + "]}]}")
                         .instantiate();
        return *roots.at(0);
    }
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
