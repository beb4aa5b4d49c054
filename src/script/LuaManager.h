#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/startup/Manager.h"
#include "engine/lua/FrameDriver.h"
#include "engine/lua/State.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneObject.h"
#include "script/LuaLoader.h"

namespace city {

// The script host: the one interpreter, its script bundles, the start-up of
// the update script and later of the main script, the per-frame script
// events, and calls into scripts by name.
class LuaManager : public Manager {
public:
    using Values = std::vector<engine::lua::Value>;
    using ClassBinder = std::function<void(engine::lua::State&)>;
    static constexpr std::size_t kMaxArguments = 5;

    // Binds the native classes into a new interpreter; the application sets
    // the one that knows every subsystem.
    static void setClassBinder(ClassBinder binder);

    void awake() override;
    void onDestroy() override;

    // Interpreter, libraries and bindings, over a few frames.
    engine::Routine Init();
    // Init, the nine start-up script bundles, then "Update/Patcher.lua"'s Main.
    engine::Routine InitPatcher();
    // Every script bundle of the manifest, then "Main.lua"'s Main.
    engine::Routine InitStart();
    // Throws std::logic_error naming `step` unless Init has made the
    // interpreter and the script loader.
    void requireStarted(const char* step) const;

    Values DoFile(const std::string& filename);
    Values DoString(const std::string& chunk);
    bool DoExists(const std::string& fileName);
    // A global function or module.function; none when there is no such function.
    template <class... Args>
    std::optional<Values> CallFunction(const std::string& funcName, const Args&... args) {
        static_assert(sizeof...(Args) <= kMaxArguments, "at most five arguments");
        engine::lua::LuaFunction func = findFunction(funcName);
        if (!func.valid()) return std::nullopt;
        return func.call(args...);
    }
    // The same with arguments already converted (scripts' form).
    std::optional<Values> CallFunctionWith(const std::string& funcName, const Values& args);
    engine::lua::LuaTable GetLuaTable(const std::string& fullPath);
    void LuaGC();
    void ReLoadBundle(const std::string& bundleName, bool fromPkg);
    void UnloadAllAssetBundles();
    // Ends the driver and the interpreter and releases the script bundles.
    void Close();
    // The same two for scripts, which call them from inside the interpreter
    // they end: carried out at the next frame, once the calling script returned.
    // A request while one is pending is ignored.
    void InitPatcherAtNextFrame();
    void CloseAtNextFrame();

    engine::lua::State* lua() const { return lua_.get(); }
    LuaLoader* loader() const { return loader_.get(); }
    engine::lua::FrameDriver* loop() const { return loop_.get(); }
    engine::SceneObject* splash() const { return splash_.get(); }

    // The start-up bundles in their order: update, info, then the layer's own.
    static std::vector<std::string> startUpBundles();

    unsigned frameHooks() const override { return 0; }

private:
    engine::Routine bindClasses();
    engine::Routine restartAtNextFrame();
    engine::Routine closeAtNextFrame();
    engine::lua::LuaFunction findFunction(const std::string& funcName);
    engine::lua::State& state();

    std::unique_ptr<engine::lua::State> lua_;
    std::shared_ptr<LuaLoader> loader_;
    engine::Ref<engine::lua::FrameDriver> loop_;
    engine::Ref<engine::SceneObject> splash_;
    engine::RoutineHandle pendingChange_;
};

}  // namespace city
