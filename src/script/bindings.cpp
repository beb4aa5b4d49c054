// The script surface of the script bridge.
#include <optional>
#include <string>
#include <vector>

#include "core/Base.h"
#include "core/Manager.h"
#include "core/Util.h"
#include "core/View.h"
#include "engine/lua/Lua.h"
#include "script/LuaBehaviour.h"
#include "script/LuaHelper.h"
#include "script/LuaManager.h"
#include "script/MyLuaBehaviour.h"
#include "script/PanelManager.h"
#include "script/ScriptBindings.h"
#include "script/ScriptCall.h"
#include "script/ScriptTypes.h"

namespace city {
namespace {

using engine::lua::callback;
using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;
using engine::lua::LuaTable;
using engine::lua::Value;
using OptionalValue = std::optional<Value>;

LuaFunction orNone(std::optional<LuaFunction> func) {
    return func ? std::move(*func) : LuaFunction();
}

// Script arguments up to the last one given (trailing nils are not arguments).
LuaManager::Values present(std::initializer_list<const OptionalValue*> args) {
    LuaManager::Values values;
    for (const OptionalValue* arg : args)
        values.push_back(arg->has_value() ? (*arg)->copy() : Value());
    while (!values.empty() && values.back().isNil())
        values.pop_back();
    return values;
}

LuaManager::Values fromTable(const std::optional<LuaTable>& args) {
    LuaManager::Values values;
    if (!args) return values;
    for (int i = 1; i <= args->length(); ++i)
        values.push_back(args->get(i));
    return values;
}

void bindLuaManager(ClassRegistry& classes) {
    classes.define<LuaManager>("LuaManager")
        .doc("The script host: runs the game's scripts and calls their functions by name.")
        .base<Manager>()
        .method("DoFile", &LuaManager::DoFile)
        .doc(
            "Runs a script file found through the script bundles or the loose-file folders; its "
            "results.",
            {"fileName"})
        .method("DoString", &LuaManager::DoString)
        .doc("Runs a chunk of script text; its results.", {"chunk"})
        .method("DoExists", &LuaManager::DoExists)
        .doc("True when the script file can be found.", {"fileName"})
        .method("CallFunction",
                [](LuaManager& host, const std::string& name, std::optional<LuaTable> args) {
                    return host.CallFunctionWith(name, fromTable(args));
                })
        .doc(
            "Calls a global function, or module.function, with the arguments of the table; its "
            "results, or nil when there is no such function.",
            {"funcName", "args"})
        .method("GetLuaTable", &LuaManager::GetLuaTable)
        .doc("The global table at a name or dotted path.", {"path"})
        .method("LuaGC", &LuaManager::LuaGC)
        .doc("Runs a full garbage collection.")
        .method("ReLoadBundle",
                [](LuaManager& host, const std::string& name, std::optional<bool> fromPkg) {
                    host.ReLoadBundle(name, fromPkg.value_or(false));
                })
        .doc(
            "Loads a script bundle again (from the package when asked), so newer scripts are read.",
            {"bundle", "fromPackage"})
        .method("UnloadAllAssetBundles", &LuaManager::UnloadAllAssetBundles)
        .doc("Unloads every script bundle.")
        .method("InitStart",
                [](LuaManager& host) {
                    // Refused here, where the caller sees it, not inside the routine.
                    host.requireStarted("InitStart");
                    host.startRoutine(host.InitStart());
                })
        .doc("Starts the script host and runs the update script.");
}

void bindLuaHelper(ClassRegistry& classes, engine::lua::State& state) {
    classes.define<LuaHelper>("LuaHelper")
        .doc("Helpers for scripts: the managers, components by type name, byte conversions.")
        .staticFunction("GetType",
                        [&state](const std::string& name) -> Value {
                            if (!state.classes().find(name)) return Value();
                            return state.get(name);
                        })
        .doc("The class table of a bound class name, or nil.", {"className"})
        .staticFunction("GetPanelManager", &LuaHelper::GetPanelManager)
        .doc("The panel manager.")
        .staticFunction("GetResManager", &LuaHelper::GetResManager)
        .doc("The resource manager.")
        .staticFunction("GetNetManager", &LuaHelper::GetNetManager)
        .doc("The network manager.")
        .staticFunction("GetSoundManager", &LuaHelper::GetSoundManager)
        .doc("The sound manager.")
        .staticFunction("GetGameManager", &LuaHelper::GetGameManager)
        .doc("The game manager.")
        .staticFunction("GetSDKManager", &LuaHelper::GetSDKManager)
        .doc("The platform SDK manager.")
        .staticFunction("GetGoogleTranslationManager", &LuaHelper::GetGoogleTranslationManager)
        .doc("The chat translation manager.")
        .staticFunction("GetLuaManager", &LuaHelper::GetLuaManager)
        .doc("The script host manager.")
        .staticFunction("GetObjectPoolManager", &LuaHelper::GetObjectPoolManager)
        .doc("The object pool manager.")
        .staticFunction("GetTimerManager", &LuaHelper::GetTimerManager)
        .doc("The timer manager.")
        .staticFunction("GetComponent", &LuaHelper::GetComponent)
        .doc("The object's component of a type name, or nil.", {"sceneObject", "typeName"})
        .staticFunction("GetComponentInChildren", &LuaHelper::GetComponentInChildren)
        .doc("The first component of a type name on the object or below it, or nil.",
             {"sceneObject", "typeName"})
        .staticFunction("AddComponent", &LuaHelper::AddComponent)
        .doc("Adds a component of a type name to the object and returns it.",
             {"sceneObject", "typeName"})
        .staticFunction("Utf8ToByte", &LuaHelper::Utf8ToByte)
        .doc("The text's UTF-8 bytes.", {"text"})
        .staticFunction("ByteToUtf8", &LuaHelper::ByteToUtf8)
        .doc("Bytes read as a UTF-8 text.", {"bytes"})
        // Script byte strings cannot change in place: the copy comes back.
        .staticFunction("ArrayCopy",
                        [](const LuaHelper::Bytes& src, int64_t srcIndex, LuaHelper::Bytes dst,
                           int64_t dstIndex, int64_t len) {
                            LuaHelper::ArrayCopy(src, srcIndex, dst, dstIndex, len);
                            return dst;
                        })
        .doc(
            "Copies count bytes from source at an offset into a copy of the target at an offset; "
            "returns the new target.",
            {"source", "sourceOffset", "target", "targetOffset", "count"})
        .staticFunction("OnCallLuaFunc",
                        [](const LuaHelper::Bytes& bytes, std::optional<LuaFunction> func) {
                            LuaHelper::OnCallLuaFunc(bytes, orNone(std::move(func)));
                        })
        .doc("Calls the function with the bytes.", {"bytes", "callback"})
        .staticFunction("OnJsonCallFunc",
                        [](const std::string& text, std::optional<LuaFunction> func) {
                            LuaHelper::OnJsonCallFunc(text, orNone(std::move(func)));
                        })
        .doc("Calls the function with the JSON text decoded.", {"json", "callback"})
        .staticFunction(
            "LoadSpriteModel",
            [](const std::string& uri, float x, float y, std::optional<LuaFunction> func) {
                LuaHelper::LoadSpriteModel(
                    uri, x, y, callback<engine::SceneObject*, const std::string&>(std::move(func)));
            })
        .doc("Loads a sprite model by name at a position; calls back with it.",
             {"name", "x", "y", "callback"});
}

void bindPanels(ClassRegistry& classes) {
    classes.define<PanelManager>("PanelManager")
        .doc("Opens and closes the UI's panels.")
        .base<Manager>()
        .method("CreatePanel",
                [](PanelManager& panels, const std::string& name, std::optional<LuaFunction> func) {
                    panels.CreatePanel(name, callback<engine::SceneObject*>(std::move(func)));
                })
        .doc("Opens the named panel; calls back with it.", {"name", "onCreated"})
        .method("ClosePanel", &PanelManager::ClosePanel)
        .doc("Closes the named panel.", {"name"});
    classes.define<LuaBehaviour>("LuaBehaviour")
        .doc("A component whose hooks call the script table named after its object.")
        .base<View>()
        .method("AddClick", &LuaBehaviour::AddClick)
        .doc("Calls the function when the object is clicked.", {"sceneObject", "onClick"})
        .method("RemoveClick", &LuaBehaviour::RemoveClick)
        .doc("Stops calling back for the object's clicks.")
        .method("ClearClick", &LuaBehaviour::ClearClick)
        .doc("Stops calling back for every click.");
    classes.define<MyLuaBehaviour>("MyLuaBehaviour")
        .doc(
            "A component that runs a script file and calls its table's hooks (Awake, Start, "
            "OnEnable, OnDestroy, contacts).")
        .base<Base>()
        .registeredField("ScriptName")
        .doc("The script file it runs.")
        .property("script", [](const MyLuaBehaviour& b) { return b.script().copy(); })
        .doc("The script's table.")
        .method("loadScript", &MyLuaBehaviour::loadScript)
        .doc("Runs the script file and keeps its table; true when it loaded.", {"fileName"});
}

void bindCallMethod(ClassRegistry& classes) {
    classes.extend<Util>()
        .staticFunction(
            "CallMethod",
            [](const std::string& module, const std::string& func, OptionalValue a, OptionalValue b,
               OptionalValue c, OptionalValue d,
               OptionalValue e) -> std::optional<LuaManager::Values> {
                LuaManager* host = AppFacade::instance().getManager<LuaManager>(ManagerName::Lua);
                if (!host) return std::nullopt;
                return host->CallFunctionWith(module + "." + func, present({&a, &b, &c, &d, &e}));
            })
        .doc(
            "Calls function `func` of global table `module` with up to five arguments; its results "
            "as an array, or nil when there is no script host.",
            {"module", "func", "a1", "a2", "a3", "a4", "a5"});
}

}  // namespace

void ScriptBindings::bind(engine::lua::State& state) {
    registerScriptTypes();
    ClassRegistry& classes = state.classes();
    bindLuaManager(classes);
    bindLuaHelper(classes, state);
    bindPanels(classes);
    bindCallMethod(classes);
}

}  // namespace city
