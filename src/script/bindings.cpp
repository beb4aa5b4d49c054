// The script surface of the script bridge.
#include <optional>
#include <string>
#include <vector>

#include "core/Base.h"
#include "core/Manager.h"
#include "core/Util.h"
#include "core/View.h"
#include "engine/lua/Lua.h"
#include "engine/physics/Contact.h"
#include "script/LuaBehaviour.h"
#include "script/LuaHelper.h"
#include "script/LuaManager.h"
#include "script/MyLuaBehaviour.h"
#include "script/PanelManager.h"
#include "script/ScriptBindings.h"
#include "script/ScriptCall.h"

namespace city {
namespace {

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
        .base<Manager>()
        .method("DoFile", &LuaManager::DoFile)
        .method("DoString", &LuaManager::DoString)
        .method("DoExists", &LuaManager::DoExists)
        .method("CallFunction",
                [](LuaManager& host, const std::string& name, std::optional<LuaTable> args) {
                    return host.CallFunctionWith(name, fromTable(args));
                })
        .method("GetLuaTable", &LuaManager::GetLuaTable)
        .method("LuaGC", &LuaManager::LuaGC)
        .method("ReLoadBundle",
                [](LuaManager& host, const std::string& name, std::optional<bool> fromPkg) {
                    host.ReLoadBundle(name, fromPkg.value_or(false));
                })
        .method("UnloadAllAssetBundles", &LuaManager::UnloadAllAssetBundles)
        .method("InitStart", [](LuaManager& host) { host.startRoutine(host.InitStart()); });
}

void bindLuaHelper(ClassRegistry& classes, engine::lua::State& state) {
    classes.define<LuaHelper>("LuaHelper")
        .staticFunction("GetType",
                        [&state](const std::string& name) -> Value {
                            if (!state.classes().find(name)) return Value();
                            return state.get(name);
                        })
        .staticFunction("GetPanelManager", &LuaHelper::GetPanelManager)
        .staticFunction("GetResManager", &LuaHelper::GetResManager)
        .staticFunction("GetNetManager", &LuaHelper::GetNetManager)
        .staticFunction("GetSoundManager", &LuaHelper::GetSoundManager)
        .staticFunction("GetGameManager", &LuaHelper::GetGameManager)
        .staticFunction("GetSDKManager", &LuaHelper::GetSDKManager)
        .staticFunction("GetGoogleTranslationManager", &LuaHelper::GetGoogleTranslationManager)
        .staticFunction("GetLuaManager", &LuaHelper::GetLuaManager)
        .staticFunction("GetObjectPoolManager", &LuaHelper::GetObjectPoolManager)
        .staticFunction("GetTimerManager", &LuaHelper::GetTimerManager)
        .staticFunction("GetComponent", &LuaHelper::GetComponent)
        .staticFunction("GetComponentInChildren", &LuaHelper::GetComponentInChildren)
        .staticFunction("AddComponent", &LuaHelper::AddComponent)
        .staticFunction("Utf8ToByte", &LuaHelper::Utf8ToByte)
        .staticFunction("ByteToUtf8", &LuaHelper::ByteToUtf8)
        // Script byte strings cannot change in place: the copy comes back.
        .staticFunction("ArrayCopy",
                        [](const LuaHelper::Bytes& src, int64_t srcIndex, LuaHelper::Bytes dst,
                           int64_t dstIndex, int64_t len) {
                            LuaHelper::ArrayCopy(src, srcIndex, dst, dstIndex, len);
                            return dst;
                        })
        .staticFunction("OnCallLuaFunc",
                        [](const LuaHelper::Bytes& bytes, std::optional<LuaFunction> func) {
                            LuaHelper::OnCallLuaFunc(bytes, orNone(std::move(func)));
                        })
        .staticFunction("OnJsonCallFunc",
                        [](const std::string& text, std::optional<LuaFunction> func) {
                            LuaHelper::OnJsonCallFunc(text, orNone(std::move(func)));
                        })
        .staticFunction("LoadSpriteModel", [](const std::string& uri, float x, float y,
                                              std::optional<LuaFunction> func) {
            LuaHelper::LoadSpriteModel(uri, x, y, orNone(std::move(func)));
        });
}

void bindPanels(ClassRegistry& classes) {
    classes.define<PanelManager>("PanelManager")
        .base<Manager>()
        .method("CreatePanel",
                [](PanelManager& panels, const std::string& name, std::optional<LuaFunction> func) {
                    panels.CreatePanel(name, orNone(std::move(func)));
                })
        .method("ClosePanel", &PanelManager::ClosePanel);
    classes.define<LuaBehaviour>("LuaBehaviour")
        .base<View>()
        .method("AddClick", &LuaBehaviour::AddClick)
        .method("RemoveClick", &LuaBehaviour::RemoveClick)
        .method("ClearClick", &LuaBehaviour::ClearClick);
    classes.define<MyLuaBehaviour>("MyLuaBehaviour")
        .base<Base>()
        .field("ScriptName", &MyLuaBehaviour::ScriptName)
        .property("script", [](const MyLuaBehaviour& b) { return b.script().copy(); })
        .method("loadScript", &MyLuaBehaviour::loadScript);
}

// The contact record script-backed components pass on, unless the physics
// layer binds it itself.
void bindContact(ClassRegistry& classes) {
    if (classes.find(typeid(engine::Contact))) return;
    classes.define<engine::Contact>("Contact")
        .property("sceneObject",
                  [](const engine::Contact& c) {
                      return engine::Ref<engine::SceneObject>(c.sceneObject());
                  })
        .property("pointCount", &engine::Contact::pointCount);
}

void bindCallMethod(ClassRegistry& classes) {
    classes.define<Util>("Util").staticFunction(
        "CallMethod",
        [](const std::string& module, const std::string& func, OptionalValue a, OptionalValue b,
           OptionalValue c, OptionalValue d, OptionalValue e) -> std::optional<LuaManager::Values> {
            LuaManager* host = AppFacade::instance().getManager<LuaManager>(ManagerName::Lua);
            if (!host) return std::nullopt;
            return host->CallFunctionWith(module + "." + func, present({&a, &b, &c, &d, &e}));
        });
}

}  // namespace

void ScriptBindings::bind(engine::lua::State& state) {
    ClassRegistry& classes = state.classes();
    bindLuaManager(classes);
    bindLuaHelper(classes, state);
    bindPanels(classes);
    bindContact(classes);
    bindCallMethod(classes);
}

}  // namespace city
