/*
 * Runs Lua scripts in an interpreter this code owns. Chunks go through run, which compiles them
 * and passes them to detail::finish, while path lookups use detail::pushPath and then cut the
 * stack back to the frame's base. Both doFile and require take their text from readScript, so the
 * reader and the search paths serve either. The Lua registry holds a pointer back to the State,
 * and close nulls the pointer in the StateCore shared with references.
 */
#include "engine/lua/State.h"

#include "engine/lua/ClassRegistry.h"
#include "engine/lua/ReadFile.h"
#include "engine/lua/ScriptFailures.h"
#include "engine/lua/StackCheck.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <stdexcept>

namespace engine::lua {
namespace {

// The address of this variable, not its value, is the registry key, so it cannot collide with
// string or number keys.
char stateKey;

// "a.b" -> "a/b.lua"; names that already end in ".lua" stay as they are.
std::string moduleFileName(std::string name) {
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0) return name;
    // Every dot is replaced, so "ui.menu" gives "ui/menu.lua" and "a/b.txt" gives "a/b/txt.lua".
    std::replace(name.begin(), name.end(), '.', '/');
    return name + ".lua";
}

// A reference to the value at `path` when it has the Lua type `type`; a warning and an
// empty reference otherwise.
template <class Ref>
Ref refAt(lua_State* L, std::string_view path, int type, const char* what) {
    StackCheck check(L);
    detail::CallFrame frame = detail::beginCall(L);
    Ref ref;
    // The reference is taken while the value is still on top; a type mismatch leaves ref empty,
    // which the valid() test below reports.
    if (detail::pushPath(frame, path) == type) ref = Ref(L, -1);
    lua_settop(L, frame.base);
    if (!ref.valid()) log::warning("lua: no {} '{}'", what, path);
    return ref;
}

}  // namespace

std::shared_ptr<StateCore> StateCore::of(lua_State* L) {
    return State::from(L).core();
}

State::State() : core_(std::make_shared<StateCore>()) {
    L_ = luaL_newstate();
    if (!L_) throw Error("cannot create a Lua state");
    core_->L = L_;
    luaL_openlibs(L_);
    // The back pointer goes in before the steps below, so State::from works for whatever they run.
    // It is a raw address, which holds because a State can be neither copied nor moved.
    lua_pushlightuserdata(L_, &stateKey);
    lua_pushlightuserdata(L_, this);
    lua_rawset(L_, LUA_REGISTRYINDEX);
    detail::installErrorHandler(L_);
    installRequire();
    classes_ = std::make_unique<ClassRegistry>(L_);
}

State::~State() {
    // This runs before the members are destroyed, so finalizers started by lua_close still find
    // classes_ and the kept helpers alive.
    close();
}

// L must belong to an interpreter made by State, since the pointer found is dereferenced untested.
// Coroutines work too, as they share the registry.
State& State::from(lua_State* L) {
    lua_pushlightuserdata(L, &stateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* state = static_cast<State*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return *state;
}

void State::close() {
    if (!L_) return;
    lua_close(L_);
    // Cleared only after lua_close, so finalizers still see an open state; the null also makes a
    // second close return at once.
    L_ = nullptr;
    core_->L = nullptr;
}

void State::installRequire() {
    // package.loaders[2] is the Lua file searcher; ours goes just before it.
    lua_getglobal(L_, "package");
    lua_getfield(L_, -1, "loaders");
    int count = static_cast<int>(lua_objlen(L_, -1));
    // Moves entries from the top down so none is overwritten before it is copied: with four
    // loaders, 4 goes to 5, 3 to 4 and 2 to 3, which frees slot 2.
    for (int i = count; i >= 2; --i) {
        lua_rawgeti(L_, -1, i);
        lua_rawseti(L_, -2, i + 1);
    }
    lua_pushcfunction(L_, &State::requireLoader);
    lua_rawseti(L_, -2, 2);
    lua_pop(L_, 2);
}

int State::requireLoader(lua_State* L) {
    // Loading happens in a frame of its own so no C++ local is alive when
    // a syntax error is raised.
    int results = findAndLoad(L);
    // A negative result means findAndLoad left the error message on top, which is the value
    // lua_error raises.
    if (results < 0) return lua_error(L);
    return results;
}

int State::findAndLoad(lua_State* L) {
    std::string fileName = moduleFileName(luaL_checkstring(L, 1));
    std::optional<std::string> source;
    try {
        source = State::from(L).readScript(fileName);
    } catch (const std::exception& e) {
        lua_pushfstring(L, "script reader failed on '%s': %s", fileName.c_str(), e.what());
        return -1;
    }
    if (!source) {
        // A missing script is no error here: require adds a string returned by a loader to its own
        // message and tries the next loader.
        lua_pushfstring(L, "\n\tno script '%s' in the reader or the search paths",
                        fileName.c_str());
        return 1;
    }
    // The "@" marks the name as a file name, so Lua messages read like "ui/menu.lua:3:".
    std::string chunkName = "@" + fileName;
    if (luaL_loadbuffer(L, source->data(), source->size(), chunkName.c_str()) != 0) return -1;
    return 1;
}

void State::addSearchPath(std::string directory) {
    // "scripts/" and "scripts" count as one directory, while the size test keeps the root "/"
    // intact.
    while (directory.size() > 1 && directory.back() == '/')
        directory.pop_back();
    if (std::find(searchPaths_.begin(), searchPaths_.end(), directory) == searchPaths_.end()) {
        searchPaths_.push_back(std::move(directory));
    }
}

std::optional<std::string> State::readScript(const std::string& fileName) const {
    if (reader_) {
        // The optional is tested, not the text, so an empty script counts as found and ends the
        // search.
        if (auto source = reader_->read(fileName)) return source;
    }
    for (const auto& directory : searchPaths_) {
        if (auto source = readCandidate(directory + "/" + fileName)) return source;
    }
    return std::nullopt;
}

std::vector<Value> State::run(std::string_view source, const std::string& chunkName,
                              const std::vector<std::string>& arguments) {
    detail::CallFrame frame = detail::beginCall(L_);
    if (luaL_loadbuffer(L_, source.data(), source.size(), chunkName.c_str()) != 0) {
        // The message is copied before lua_settop drops it from the stack.
        std::string message = detail::errorMessage(L_, -1);
        lua_settop(L_, frame.base);
        ScriptFailures::instance().refused();
        throw Error(message);
    }
    if (!lua_checkstack(L_, static_cast<int>(arguments.size()) + 1)) {
        lua_settop(L_, frame.base);
        throw Error("too many script arguments");
    }
    // Arguments must sit directly above the compiled chunk for the call; explicit lengths keep
    // embedded zero bytes.
    for (const std::string& argument : arguments)
        lua_pushlstring(L_, argument.data(), argument.size());
    return detail::finish(frame, static_cast<int>(arguments.size()));
}

std::vector<Value> State::doString(std::string_view chunk, const std::string& chunkName) {
    return run(chunk, chunkName);
}

std::vector<Value> State::doString(std::string_view chunk, const std::string& chunkName,
                                   const std::vector<std::string>& arguments) {
    return run(chunk, chunkName, arguments);
}

std::vector<Value> State::doFile(const std::string& fileName) {
    std::string name = moduleFileName(fileName);
    std::optional<std::string> source = readScript(name);
    if (!source) {
        ScriptFailures::instance().refused();
        throw Error("cannot open script '" + name + "'");
    }
    return run(*source, "@" + name);
}

Value State::get(std::string_view path) {
    StackCheck check(L_);
    detail::CallFrame frame = detail::beginCall(L_);
    Value v = detail::pushPath(frame, path) == LUA_TNIL ? Value() : Value::fromStack(L_, -1);
    lua_settop(L_, frame.base);
    return v;
}

LuaFunction State::getFunction(std::string_view path) {
    return refAt<LuaFunction>(L_, path, LUA_TFUNCTION, "function");
}

LuaTable State::getTable(std::string_view path) {
    return refAt<LuaTable>(L_, path, LUA_TTABLE, "table");
}

// On success the function stays on the stack for detail::finish or finishAs to call; on failure
// the stack is restored before the throw.
detail::CallFrame State::pushCallable(std::string_view path) {
    detail::CallFrame frame = detail::beginCall(L_);
    if (detail::pushPath(frame, path) == LUA_TFUNCTION) return frame;
    lua_settop(L_, frame.base);
    throw Error("attempt to call '" + std::string(path) + "' (not a function)");
}

Value State::require(const std::string& name) {
    // Lua's require caches by name, so asking again returns the stored value without running the
    // script twice.
    std::vector<Value> results = call("require", name);
    return results.empty() ? Value() : std::move(results.front());
}

void State::protectFromScripts(engine::Object& host) {
    hosts_.emplace_back(host);
}

namespace {

// Whether destroying `target` destroys `host`: the same object, or an object
// at or above the host's in the tree.
bool takesWith(const engine::Object& target, const engine::Object& host) {
    if (&target == &host) return true;
    const auto* top = dynamic_cast<const SceneObject*>(&target);
    if (!top) return false;
    const auto* hostObject = dynamic_cast<const SceneObject*>(&host);
    if (const auto* component = dynamic_cast<const Component*>(&host))
        hostObject = &component->sceneObject();
    // A component host is judged by the object it sits on. If that object is the target itself,
    // both placements are the same one, so isChildOf has to count a placement as its own child.
    return hostObject && hostObject->placement().isChildOf(top->placement());
}

}  // namespace

void State::checkDestroyable(const engine::Object& target) const {
    for (const auto& host : hosts_) {
        if (host && takesWith(target, *host)) {
            throw std::logic_error("'" + target.name() +
                                   "' carries the script host, which scripts cannot destroy");
        }
    }
}

void State::collectGarbage() {
    lua_gc(L_, LUA_GCCOLLECT, 0);
}

std::size_t State::memoryInUse() const {
    // Lua reports whole kilobytes and the remaining bytes separately: 3 and 200 make 3 * 1024 +
    // 200 = 3272.
    return static_cast<std::size_t>(lua_gc(L_, LUA_GCCOUNT, 0)) * 1024 +
           static_cast<std::size_t>(lua_gc(L_, LUA_GCCOUNTB, 0));
}

}  // namespace engine::lua
