#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/startup/Base.h"
#include "engine/lua/LuaTable.h"
#include "engine/lua/State.h"

namespace city {

// A component bound to one script object (a table made by the module's New):
// engine events become method calls on that object.
class MyLuaBehaviour : public Base {
public:
    // The module to load; set on the component in the scene.
    std::string ScriptName;

    // Loads and binds the script object; false, with a logged error, when the
    // module gives none.
    bool loadScript(const std::string& scriptName);
    // self:func(args...); none without an object, an interpreter or such a function.
    template <class... Args>
    std::optional<std::vector<engine::lua::Value>> CallLuaMethod(const std::string& func,
                                                                 const Args&... args) {
        if (!hasMethod(func)) return std::nullopt;
        return self_.callMethod(func, args...);
    }
    // The same with arguments already converted (scripts' form, at most five).
    std::optional<std::vector<engine::lua::Value>> CallLuaMethodWith(
        const std::string& func, const std::vector<engine::lua::Value>& args);
    // Makes `table` the bound object and gives it transform, gameObject and behaviour.
    void bindScript(engine::lua::LuaTable table);
    // The module loader's value; script errors throw engine::lua::Error.
    engine::lua::Value require(const std::string& fileName);

    const engine::lua::LuaTable& script() const { return self_; }

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    void onCollisionEnter(const engine::Contact& collision) override;
    void onCollisionStay(const engine::Contact& collision) override;
    unsigned frameHooks() const override { return 0; }

private:
    bool hasMethod(const std::string& func) const;
    bool fail(const std::string& message);
    engine::lua::State* interpreter();
    void awaitScript();
    void bindLate();

    engine::lua::LuaTable self_;
    bool awaitingScript_ = false;
    bool startPassed_ = false;
    engine::RoutineHandle waiting_;
};

}  // namespace city
