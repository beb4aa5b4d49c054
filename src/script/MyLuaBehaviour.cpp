/*
 * Ties a component to a script table and forwards engine events to it. awake loads the module and
 * calls its New; if there is no interpreter yet, it waits for ScriptsReady and bindLate makes up
 * for the hooks missed. Events go through CallLuaMethod, where hasMethod turns them into nothing
 * while self_ is unbound, its interpreter is closed or the method is missing. onDestroy sends the
 * last event and then releases self_.
 */
#include "script/MyLuaBehaviour.h"

#include <stdexcept>

#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "engine/lua/Callable.h"
#include "engine/physics/Contact.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "script/LuaManager.h"
#include "script/ScriptsReady.h"

namespace city {
namespace {

// t[key] = object, boxed as its own bound class.
template <class T>
void setObjectField(const engine::lua::LuaTable& table, const char* key, T* object) {
    // Null when the table has no interpreter; the field is then not set. Otherwise the stack ends
    // as it began: table and object go on, lua_setfield takes the object off and lua_pop the
    // table.
    lua_State* L = table.state();
    if (!L) return;
    table.push(L);
    engine::lua::detail::pushPointer(L, object);
    lua_setfield(L, -2, key);
    lua_pop(L, 1);
}

}  // namespace

engine::lua::State* MyLuaBehaviour::interpreter() {
    // Asked afresh each time: the host may have closed its interpreter and made another.
    auto* host = Services::get<LuaManager>();
    return host ? host->lua() : nullptr;
}

// Returns false so that a caller can log and give up in one statement.
bool MyLuaBehaviour::fail(const std::string& message) {
    engine::log::error("{}", message);
    return false;
}

engine::lua::Value MyLuaBehaviour::require(const std::string& fileName) {
    engine::lua::State* state = interpreter();
    if (!state) throw engine::lua::Error("no interpreter to require " + fileName);
    return state->require(fileName);
}

// The object is bound as the last step, so a failed load leaves an earlier binding in place.
// Errors raised by the script itself are not turned into false but pass through as exceptions.
bool MyLuaBehaviour::loadScript(const std::string& scriptName) {
    if (scriptName.empty()) return fail("The ScriptName must be set.");
    engine::lua::Value module = require(scriptName);
    // A module that returns nothing leaves require's placeholder true.
    const bool placeholder = module.kind() == engine::lua::Value::Kind::Boolean && module.asBool();
    if (module.isNil() || placeholder)
        return fail("Invalid script file '" + scriptName + "', metatable needed as a result.");
    engine::lua::LuaTable table = module.asTable();
    engine::lua::Value make = table.get("New");
    if (make.isNil())
        return fail("Invalid metatable of script '" + scriptName + "', function 'New' needed.");
    // The module table is passed as the first argument, as module:New() would do in a script. Only
    // the first result is used, and it must be a table.
    std::vector<engine::lua::Value> made = make.asFunction().call(table);
    if (made.empty() || made.front().kind() != engine::lua::Value::Kind::Table)
        return fail("Invalid 'New' method of script '" + scriptName + "', a return value needed.");
    bindScript(made.front().asTable());
    return true;
}

// CallLuaMethod needs its argument count at compile time, hence one case per size. Six values
// throw even if the object lacks the method.
std::optional<std::vector<engine::lua::Value>> MyLuaBehaviour::CallLuaMethodWith(
    const std::string& func, const std::vector<engine::lua::Value>& a) {
    switch (a.size()) {
        case 0:
            return CallLuaMethod(func);
        case 1:
            return CallLuaMethod(func, a[0]);
        case 2:
            return CallLuaMethod(func, a[0], a[1]);
        case 3:
            return CallLuaMethod(func, a[0], a[1], a[2]);
        case 4:
            return CallLuaMethod(func, a[0], a[1], a[2], a[3]);
        case 5:
            return CallLuaMethod(func, a[0], a[1], a[2], a[3], a[4]);
        default:
            throw std::invalid_argument("CallLuaMethod takes at most five arguments");
    }
}

// The parameter is moved from in the first statement, so the fields are written through self_.
void MyLuaBehaviour::bindScript(engine::lua::LuaTable table) {
    self_ = std::move(table);
    setObjectField(self_, "transform", &placement());
    setObjectField(self_, "gameObject", &sceneObject());
    setObjectField(self_, "behaviour", this);
}

bool MyLuaBehaviour::hasMethod(const std::string& func) const {
    // The reference knows when its interpreter has closed.
    if (!self_.valid()) return false;
    // Only a real function counts; a table made callable by its metatable does not.
    return self_.get(func).kind() == engine::lua::Value::Kind::Function;
}

void MyLuaBehaviour::awake() {
    if (ScriptName.empty()) return;
    if (interpreter()) {
        // The result can be ignored: if nothing was bound, the Awake call below finds no method
        // and does nothing.
        loadScript(ScriptName);
        CallLuaMethod("Awake");
        return;
    }
    // A scene object of the first scene wakes before the interpreter is up.
    awaitingScript_ = true;
    // The flag is already set here, so bindLate can clear it even if it were to run at once.
    awaitScript();
}

void MyLuaBehaviour::awaitScript() {
    waiting_ = startRoutine(ScriptsReady::then([this] { bindLate(); }));
}

// The hooks that passed while waiting, in their usual order.
void MyLuaBehaviour::bindLate() {
    // Cleared before the interpreter check, so a component that finds none here stays unbound and
    // does not wait again.
    awaitingScript_ = false;
    if (!interpreter()) return;
    loadScript(ScriptName);
    CallLuaMethod("Awake");
    // A component that is not running gets no OnEnable here; onEnable sends it later, as the wait
    // is over.
    if (isRunning()) CallLuaMethod("OnEnable");
    if (startPassed_) CallLuaMethod("Start");
}

// Start reaches the script once either way. During the wait the call finds no object and only the
// flag remains, for bindLate to act on; if binding came first, the flag was still false there and
// this call delivers it.
void MyLuaBehaviour::start() {
    startPassed_ = true;
    CallLuaMethod("Start");
}

void MyLuaBehaviour::onEnable() {
    // Deactivation ends the wait; the script then binds on reactivation.
    if (awaitingScript_) {
        // A wait that is still running is kept, as a second one would bind the script twice.
        if (!waiting_.running()) awaitScript();
        return;
    }
    CallLuaMethod("OnEnable");
}

void MyLuaBehaviour::onDisable() {
    CallLuaMethod("OnDisable");
}

void MyLuaBehaviour::onCollisionEnter(const engine::Contact& collision) {
    if (sceneObject().isActive()) CallLuaMethod("OnCollisionEnter", &collision);
}

void MyLuaBehaviour::onCollisionStay(const engine::Contact& collision) {
    if (sceneObject().isActive()) CallLuaMethod("OnCollisionStay", &collision);
}

void MyLuaBehaviour::onDestroy() {
    // Must come before the release, after which hasMethod refuses every call.
    CallLuaMethod("OnDestroy");
    self_.release();
}

}  // namespace city
