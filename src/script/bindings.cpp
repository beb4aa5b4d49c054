// The script surface of the script bridge.
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/startup/Base.h"
#include "core/startup/Manager.h"
#include "core/startup/Services.h"
#include "core/startup/View.h"
#include "core/util/Util.h"
#include "engine/gesture/GestureRecogniser.h"
#include "engine/gui/Element.h"
#include "engine/lua/Lua.h"
#include "engine/physics/PhysicsBindings.h"
#include "engine/scene/Placement.h"
#include "engine/scene/TypeRegistry.h"
#include "script/LuaBehaviour.h"
#include "script/LuaHelper.h"
#include "script/LuaManager.h"
#include "script/LuaTouchDispatcher.h"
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

// The value as an object of that class, or null (nil, another class).
template <class T>
T* clickTarget(const Value& value) {
    // object<T> throws for a value of another class. Turning that into null lets a caller try one
    // class after the other, as AddClick does with a UI element and then a scene object.
    try {
        return value.object<T>();
    } catch (const engine::lua::Error&) {
        return nullptr;
    }
}
using OptionalValue = std::optional<Value>;

// Lets a script leave out a callback: the native helpers take a plain LuaFunction, so a missing
// one is passed on as an empty one. A function that was given is moved along, not copied.
LuaFunction orNone(std::optional<LuaFunction> func) {
    return func ? std::move(*func) : LuaFunction();
}

// The script arguments after the first `skipped`, as many as were given: a
// trailing nil is an argument the called function counts.
LuaManager::Values given(engine::lua::GivenArguments passed, int skipped,
                         std::initializer_list<const OptionalValue*> args) {
    LuaManager::Values values;
    // The count covers everything the script passed, including the leading arguments the binding
    // used itself. For CallMethod("M", "f", 1, nil) it is 4, less 2 skipped, so 2: the loop passes
    // on 1 and nil and stops at the third slot.
    const int count = passed.count - skipped;
    for (const OptionalValue* arg : args) {
        if (static_cast<int>(values.size()) >= count) break;
        // An empty optional within the count stands for a nil the script did pass. It takes its
        // own place in the list, so the arguments after it keep their positions.
        values.push_back(arg->has_value() ? (*arg)->copy() : Value());
    }
    // The bindings have five slots. With six further arguments the count is 6 but the list ends at
    // 5, and the call is refused rather than made with the sixth one dropped.
    if (count > static_cast<int>(values.size()))
        throw std::invalid_argument("at most five arguments are passed on");
    return values;
}

// Reads the entries 1 to length() in order, as script arrays start at 1. No table gives the same
// empty list as an empty table, and entries under other keys are not passed on.
LuaManager::Values fromTable(const std::optional<LuaTable>& args) {
    LuaManager::Values values;
    if (!args) return values;
    for (int i = 1; i <= args->length(); ++i)
        values.push_back(args->get(i));
    return values;
}

// Native methods whose signature already suits a script are bound directly. A lambda stands
// between where an argument is optional, where arguments come in a table, or where the host's
// state has to be checked before the call.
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
                    // The arguments arrive as one table here, unlike Util.CallMethod, which takes
                    // them one by one. A nil at the end of the table is therefore not counted,
                    // while a nil passed last to CallMethod is.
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
                    // Left out, the second argument means false, so the package is used only when
                    // a script asks for it.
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
                    // The host runs the routine itself, so the script's call gets no result from
                    // it and carries on.
                    host.startRoutine(host.InitStart());
                })
        .doc("Starts the script host and runs the update script.")
        .method("InitPatcher",
                [](LuaManager& host) {
                    // A script restarts the host it runs in; starting another
                    // host would make a second interpreter.
                    host.requireStarted("InitPatcher");
                    // The wait until the next frame matters because the calling script is still
                    // running in the interpreter that is about to be replaced. Close is put off in
                    // the same way.
                    host.InitPatcherAtNextFrame();
                })
        .doc(
            "At the next frame: a new interpreter, then the update script's Main again; only "
            "for a started host.")
        .method("Close", &LuaManager::CloseAtNextFrame)
        .doc("At the next frame: ends the interpreter and the per-frame script events.");
}

// The state is taken by reference and captured by GetType, so it has to stay alive for as long as
// scripts can call that function. The other helpers need nothing from it.
void bindLuaHelper(ClassRegistry& classes, engine::lua::State& state) {
    classes.define<LuaHelper>("LuaHelper")
        .doc("Helpers for scripts: the managers, components by type name, byte conversions.")
        .staticFunction("GetType",
                        [&state](const std::string& name) -> Value {
                            // Bound classes are answered first. LuaManager, for example, is both
                            // bound and in the type registry, and a script gets its class table,
                            // with the static functions, rather than a Type object.
                            if (state.classes().find(name)) return state.get(name);
                            // Native classes without a script surface come as their type.
                            const engine::TypeInfo* type = LuaHelper::GetType(name);
                            // A name that neither the bound classes nor the type registry know
                            // comes back as nil, not as an error.
                            if (!type) return Value();
                            // The result is an object of the class that bindType defines, so a
                            // script can read its Name and BaseName and ask IsA.
                            return Value::of(state.raw(), type);
                        })
        .doc("The class table of a bound class name, the Type of any other native class, or nil.",
             {"className"})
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
                            // The target is a parameter taken by value, so the bytes are written
                            // into this call's own copy and the caller must use the returned
                            // string. The offsets are passed on as given, with no shift for the
                            // script habit of counting from 1.
                            LuaHelper::ArrayCopy(src, srcIndex, dst, dstIndex, len);
                            return dst;
                        })
        .doc(
            "Copies count bytes from source at an offset into a copy of the target at an offset; "
            "returns the new target.",
            {"source", "sourceOffset", "target", "targetOffset", "count"})
        .staticFunction("OnCallLuaFunc",
                        [](const LuaHelper::Bytes& bytes, std::optional<LuaFunction> func) {
                            // The callback may be left out in the script, in which case an empty
                            // function is passed on. The same holds for OnJsonCallFunc below.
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
                // The types given to callback are the arguments the script function receives: the
                // scene object first, then a string. Changing them changes what scripts written
                // against this function are handed.
                LuaHelper::LoadSpriteModel(
                    uri, x, y, callback<engine::SceneObject*, const std::string&>(std::move(func)));
            })
        .doc("Loads a sprite model by name at a position; calls back with it.",
             {"name", "x", "y", "callback"});
}

// Gives scripts a read-only view of a registry entry: the two properties have a getter and no
// setter. These are the objects LuaHelper.GetType returns for native classes that are not bound.
void bindType(ClassRegistry& classes) {
    classes.define<engine::TypeInfo>("Type")
        .doc("A native class of the type registry, as LuaHelper.GetType gives it.")
        .property("Name", [](const engine::TypeInfo& t) { return t.name; })
        .doc("The class's name.")
        .property("BaseName", [](const engine::TypeInfo& t) { return t.baseName; })
        .doc("Its base class's name, empty for none.")
        .method("IsA",
                [](const engine::TypeInfo& t, const std::string& name) { return t.isA(name); })
        .doc("True when it is that class or derives from it.", {"className"});
}

// Binds the panel manager and the two script-backed components. The bases named here, Manager,
// View and Base, are the same as those given to the type registry in registerScriptTypes, and the
// two have to stay in step so that both describe one hierarchy.
void bindPanels(ClassRegistry& classes) {
    classes.define<PanelManager>("PanelManager")
        .doc("Opens and closes the UI's panels.")
        .base<Manager>()
        .property(
            "parent",
            [](PanelManager& panels) { return engine::Ref<engine::Placement>(panels.parent()); })
        .doc("The placement panels open under: the object tagged GuiCamera, or nil.")
        .method("CreatePanel",
                [](PanelManager& panels, const std::string& name, std::optional<LuaFunction> func) {
                    // The script gets no result from the call itself; the panel's scene object
                    // reaches it through the callback alone.
                    panels.CreatePanel(name, callback<engine::SceneObject*>(std::move(func)));
                })
        .doc("Opens the named panel; calls back with it.", {"name", "onCreated"})
        .method("ClosePanel", &PanelManager::ClosePanel)
        .doc("Closes the named panel.", {"name"});
    // AddClick and RemoveClick both try the target as a UI element first and as a scene object
    // second. The order has to match, so that a click is removed through the same path that added
    // it.
    classes.define<LuaBehaviour>("LuaBehaviour")
        .doc("A component whose hooks call the script table named after its object.")
        .base<View>()
        .method(
            "AddClick",
            [](LuaBehaviour& b, const engine::lua::Value& target, std::optional<LuaFunction> func) {
                // Without a function nothing is added, and the target is not even looked at.
                if (!func) return;
                // A target that is no UI element goes to AddClick as a scene object. If it is not
                // that either, for instance nil or a number, AddClick receives a null pointer.
                if (auto* element = clickTarget<engine::gui::Element>(target))
                    b.AddUiClick(element, std::move(*func));
                else
                    b.AddClick(clickTarget<engine::SceneObject>(target), std::move(*func));
            })
        .doc(
            "Calls the function with the object when its button is clicked: a scene object's "
            "world panel button, or a UI button (or the button inside a UI element).",
            {"go", "onClick"})
        .method("RemoveClick",
                [](LuaBehaviour& b, const engine::lua::Value& target) {
                    // As when adding, a target of neither class arrives at RemoveClick as null.
                    if (auto* element = clickTarget<engine::gui::Element>(target))
                        b.RemoveUiClick(element);
                    else
                        b.RemoveClick(clickTarget<engine::SceneObject>(target));
                })
        .doc("Stops calling back for the object's clicks.")
        .method("HandleClick",
                [](LuaBehaviour& b, engine::SceneObject* go, std::optional<bool> passObject) {
                    // Left out, the flag counts as false, and OnClick is then called without the
                    // object. The result is passed back so that a script can tell when there was
                    // no button.
                    return b.HandleClick(go, passObject.value_or(false));
                })
        .doc(
            "Makes a click on the object's button call the panel module's OnClick, with the object "
            "when asked; false when it has no button.",
            {"go", "passObject"})
        .method("ClearClick", &LuaBehaviour::ClearClick)
        .doc("Stops calling back for every click.")
        .property("buttons",
                  [](const LuaBehaviour& b) {
                      // Every read builds a new map with copies of the functions. A script that
                      // changes the returned table leaves the component's own click functions as
                      // they were; AddClick and RemoveClick are the way to change those.
                      std::map<std::string, LuaFunction> buttons;
                      for (const auto& [name, func] : b.buttons())
                          buttons.emplace(name, func.copy());
                      return buttons;
                  })
        .doc("The click functions by button object name.");
    // ScriptName is bound by name alone, without a member pointer, because the field itself is
    // entered by registerScriptTypes. CallLuaMethod uses the count of passed arguments to keep a
    // trailing nil: b:CallLuaMethod("f", nil) counts 3 with self and the name, so 3 less 2 leaves
    // one argument, and f is called with one nil rather than with none.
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
        .doc("Runs the script file and keeps its table; true when it loaded.", {"fileName"})
        .method("CallLuaMethod",
                [](MyLuaBehaviour& b, const std::string& func, OptionalValue a1, OptionalValue a2,
                   OptionalValue a3, OptionalValue a4, OptionalValue a5,
                   engine::lua::GivenArguments passed) {
                    // Self and the function name come first.
                    return b.CallLuaMethodWith(func, given(passed, 2, {&a1, &a2, &a3, &a4, &a5}));
                })
        .doc("Calls the table's method with up to five arguments; its results, or nil without it.",
             {"func", "a1", "a2", "a3", "a4", "a5"})
        .method("bindScript", &MyLuaBehaviour::bindScript)
        .doc("Makes the table the script's, with its transform, gameObject and behaviour.",
             {"table"})
        .method("require", &MyLuaBehaviour::require)
        .doc("The module's value; raises the module's error.", {"fileName"});
}

// The event-name fields, each with the script function it names by default.
void bindDispatcherFields(engine::lua::ClassBuilder<LuaTouchDispatcher>& cls) {
    using D = LuaTouchDispatcher;
    // The same eleven fields, under the same names, are listed in registerScriptTypes. A field
    // added to one list only would be known either to scripts or to the type registry, but not to
    // both.
    cls.field("EventNameForTouch", &D::EventNameForTouch)
        .doc("The script function a map tap calls (OnTouch).")
        .field("EventNameMoveEnd", &D::EventNameMoveEnd)
        .doc("The script function the end of a map pan calls (OnMoveEnd).")
        .field("EventGetGameCenterId", &D::EventGetGameCenterId)
        .doc("The script function a game-centre sign-in calls (GameCenterIdBack).")
        .field("EventNameMoveBegin", &D::EventNameMoveBegin)
        .doc("The script function the start of a map pan calls (OnMoveBegin).")
        .field("EventNameScaleChanged", &D::EventNameScaleChanged)
        .doc("The script function a map zoom calls (OnScaleChanged).")
        .field("EventNameTouchUI", &D::EventNameTouchUI)
        .doc("The script function a tap on the UI calls (OnTouchUI).")
        .field("EventNameOnClickDepartmentArea", &D::EventNameOnClickDepartmentArea)
        .doc("The script function a tapped department area calls (OnClickDepartmentArea).")
        .field("EventNameOnSetMapFinished", &D::EventNameOnSetMapFinished)
        .doc("The script function a finished map calls (OnSetMapFinished).")
        .field("EventNameOnSeaNpc", &D::EventNameOnSeaNpc)
        .doc("The script function a sea map NPC interaction calls (OnSeaNpc).")
        .field("EventNameStopNpc", &D::EventNameStopNpc)
        .doc("The script function a stopped sea map NPC calls (StopNpc).")
        .field("EventNameOnMove", &D::EventNameOnMove)
        .doc("The script function every map pan update calls (OnMove).");
}

// Adds the touch, pan, zoom and long-press events to the class. They are callable from scripts as
// well as from native code; dispaterTouchUI, for one, is what UiTouchFilter calls for a touch that
// lands on the UI.
void bindDispatcherMoves(engine::lua::ClassBuilder<LuaTouchDispatcher>& cls) {
    using D = LuaTouchDispatcher;
    // Scripts find these methods by the exact text given here. The spellings differ from one to
    // the next, dispatcherTouch beside dispaterOnMove and DispaterTouchBegin, and correcting one
    // would break each script that calls it.
    cls.method("dispatcherTouch", &D::dispatcherTouch)
        .doc("Calls the EventNameForTouch function with a tap's screen position.", {"pos"})
        .method("dispaterMoveBegin", &D::dispaterMoveBegin)
        .doc("Calls the EventNameMoveBegin function with the position.", {"pos"})
        .method("dispaterOnMove", &D::dispaterOnMove)
        .doc("Calls the EventNameOnMove function with the position.", {"pos"})
        .method("dispatcherMoveEnd", &D::dispatcherMoveEnd)
        .doc("Calls the EventNameMoveEnd function with the position.", {"pos"})
        .method("dispaterScaleChanged", &D::dispaterScaleChanged)
        .doc("Calls the EventNameScaleChanged function.")
        .method("DispaterTouchBegin", &D::DispaterTouchBegin)
        .doc("Calls OnTouchBegin with the position (a long press began).", {"pos"})
        .method("DispaterTouchEnd", &D::DispaterTouchEnd)
        .doc("Calls OnTouchEnd with the position (a long press ended).", {"pos"})
        .method("dispaterTouchUI", &D::dispaterTouchUI)
        .doc("Calls the EventNameTouchUI function with the position when the gesture is a tap.",
             {"pos", "gesture"});
}

// Adds the events that carry ids, flags or a speed instead of a screen position. As above, the odd
// spellings are part of what scripts call.
void bindDispatcherEvents(engine::lua::ClassBuilder<LuaTouchDispatcher>& cls) {
    using D = LuaTouchDispatcher;
    cls.method("dispaterOnClickDepartmentArea", &D::dispaterOnClickDepartmentArea)
        .doc("Calls the EventNameOnClickDepartmentArea function with the area id.", {"daId"})
        .method("dispaterOnSetMapFinished", &D::dispaterOnSetMapFinished)
        .doc("Calls the EventNameOnSetMapFinished function with the map index and kind.",
             {"mapIndex", "mapType"})
        .method("dispaterOnSeaNpc", &D::dispaterOnSeaNpc)
        .doc("Calls the EventNameOnSeaNpc function with the NPC id and whether it opened.",
             {"npcId", "hasOpen"})
        .method("dispaterStopNpc", &D::dispaterStopNpc)
        .doc("Calls the EventNameStopNpc function with the NPC id.", {"npcId"})
        .method("dospaterGameCenterId", &D::dospaterGameCenterId)
        .doc("Calls the EventGetGameCenterId function with the player id.", {"uId"})
        .method("ConvertRacingSpeed", &D::ConvertRacingSpeed)
        .doc("Calls ConvertRacingSpeed with the speed; its results, empty without it.", {"speed"})
        .method("DispaterRacingEvent",
                [](D& d, int type, engine::Component* car, OptionalValue a, OptionalValue b) {
                    // A parameter left out becomes an empty value, so the native method gets all
                    // four arguments on every call. Here, unlike in CallLuaMethod, a missing
                    // parameter and a nil one cannot be told apart. The optionals belong to this
                    // call, so their values are moved out.
                    d.DispaterRacingEvent(type, car, a ? std::move(*a) : Value(),
                                          b ? std::move(*b) : Value());
                })
        .doc("Calls DispaterRacingEvent with the event type, the car and two values.",
             {"eventTypeIndex", "carMgr", "param1", "param2"});
}

void bindTouchDispatcher(ClassRegistry& classes) {
    // One builder is kept and handed by reference to the three functions below, so all of them add
    // to this same class. Its base, MyLuaBehaviour, brings in ScriptName, the script table and
    // CallLuaMethod, so none of these is bound again.
    auto cls =
        classes.define<LuaTouchDispatcher>("LuaTouchDispatcher")
            .doc(
                "The map root's script component through which map, sea, racing and game-centre "
                "events reach scripts, each calling the function its field names.")
            .base<MyLuaBehaviour>();
    bindDispatcherFields(cls);
    bindDispatcherMoves(cls);
    bindDispatcherEvents(cls);
}

// Uses extend where the other functions use define: the entries are added to the class of Util
// instead of starting a class of their own.
void bindCallMethod(ClassRegistry& classes) {
    classes.extend<Util>()
        .staticFunction(
            "CallMethod",
            [](const std::string& module, const std::string& func, OptionalValue a, OptionalValue b,
               OptionalValue c, OptionalValue d, OptionalValue e,
               engine::lua::GivenArguments passed) -> std::optional<LuaManager::Values> {
                // The host is looked up on each call and not kept, so a script always reaches the
                // one registered at that moment and gets nil while there is none.
                LuaManager* host = Services::get<LuaManager>();
                if (!host) return std::nullopt;
                // Module and function are joined into one dotted name. CallMethod("Shop", "Open",
                // 5) passes three arguments, two of them names, so the host is asked for
                // "Shop.Open" with the single argument 5.
                return host->CallFunctionWith(module + "." + func,
                                              given(passed, 2, {&a, &b, &c, &d, &e}));
            })
        .doc(
            "Calls function `func` of global table `module` with the arguments given, up to five; "
            "its results as an array, or nil when there is no script host.",
            {"module", "func", "a1", "a2", "a3", "a4", "a5"})
        .staticFunction("GetTouchDispacher", &LuaTouchDispatcher::GetTouchDispacher)
        .doc("The touch dispatcher on the map root object (kept once found), or nil.")
        .staticProperty("luaTouch", &LuaTouchDispatcher::luaTouch)
        .doc("The touch dispatcher GetTouchDispacher keeps, or nil before it found one.");
}

}  // namespace

// Puts the whole script surface into one interpreter's state. Another state needs its own call, as
// the classes are bound per state, while the type registration inside does its work only the first
// time.
void ScriptBindings::bind(engine::lua::State& state) {
    // This comes first because bindPanels binds ScriptName by its name alone and counts on the
    // field being registered.
    registerScriptTypes();
    ClassRegistry& classes = state.classes();
    bindLuaManager(classes);
    // Type is bound ahead of LuaHelper, whose GetType hands out objects of that class.
    bindType(classes);
    bindLuaHelper(classes, state);
    bindPanels(classes);
    // Script-backed components pass the physics contact record to their hooks.
    engine::PhysicsBindings::bindContact(state);
    // bindPanels has defined MyLuaBehaviour by this point, and the dispatcher names it as its
    // base; keep this call after that one.
    bindTouchDispatcher(classes);
    bindCallMethod(classes);
}

}  // namespace city
