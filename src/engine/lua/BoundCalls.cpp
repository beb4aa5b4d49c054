// How a bound call reaches C++ and back: the overload that takes the
// arguments, objects checked and pushed, native exceptions raised as Lua
// errors with the script position.
#include "engine/lua/ClassRegistry.h"
#include "engine/lua/Error.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <stdexcept>

namespace engine::lua {
namespace {

std::string demangle(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

}  // namespace

namespace detail {

const ClassInfo* findClass(lua_State* L, const std::type_info& type) {
    return ClassRegistry::of(L).find(type);
}

std::string className(lua_State* L, const std::type_info& type) {
    const ClassInfo* cls = findClass(L, type);
    return cls ? cls->fullName() : demangle(type);
}

std::string registryClassName(const ClassRegistry& registry, const std::type_info& type) {
    const ClassInfo* cls = registry.find(type);
    return cls ? cls->fullName() : demangle(type);
}

void objectTypeError(lua_State* L, int index, const std::type_info& type) {
    std::string got = luaL_typename(L, index);
    if (ObjectBox* box = ObjectBox::from(L, index)) got = box->cls->fullName();
    if (lua_type(L, index) == LUA_TNONE) got = "no value";
    throw ArgumentError(index, fmt::format("{} expected, got {}", className(L, type), got));
}

void destroyedError(lua_State* L, const std::type_info& type) {
    throw std::runtime_error("attempt to use a destroyed " + className(L, type));
}

void pushObject(lua_State* L, const std::type_info& type, void* ptr,
                const std::type_info* dynamicType, void* dynamicPtr, std::shared_ptr<void> owner) {
    ClassRegistry& registry = ClassRegistry::of(L);
    const ClassInfo* cls = dynamicType ? registry.find(*dynamicType) : nullptr;
    if (cls) {
        ptr = dynamicPtr;
    } else {
        cls = registry.find(type);
    }
    if (!cls) throw std::runtime_error("class " + demangle(type) + " is not bound for scripts");
    registry.pushBox(L, *cls, ptr, std::move(owner));
}

}  // namespace detail

void* ObjectBox::asBase(const std::type_info& wanted) const {
    void* p = ptr;
    for (const ClassInfo* c = cls; c; c = c->base) {
        if (c->type == &wanted || *c->type == wanted) return p;
        if (!c->toBase) break;
        p = c->toBase(p);
    }
    return nullptr;
}

int Overloads::dispatch(lua_State* L) {
    if (list_.size() == 1) return list_.front()->invoke(L);
    int count = lua_gettop(L);
    for (auto& callable : list_) {
        if (callable->accepts(L, count)) return callable->invoke(L);
    }
    std::string got;
    for (int i = 1; i <= count; ++i) {
        if (!got.empty()) got += ", ";
        ObjectBox* box = ObjectBox::from(L, i);
        got += box ? box->cls->fullName() : luaL_typename(L, i);
    }
    throw std::runtime_error("no overload of '" + name_ + "' takes (" + got + ")");
}

namespace {

// "chunk:line: " of the nearest calling script frame (a getter reached
// through __index has a C frame in between).
void pushWhere(lua_State* L) {
    lua_Debug ar;
    for (int level = 1; level <= 3 && lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline > 0) {
            lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
            return;
        }
    }
    lua_pushliteral(L, "");
}

// Runs the call; on a native exception pushes the message and returns -1.
int guardedDispatch(lua_State* L, Overloads& set) {
    try {
        return set.dispatch(L);
    } catch (const ArgumentError& e) {
        pushWhere(L);
        lua_pushfstring(L, "bad argument #%d to '%s' (%s)", e.index(), set.name().c_str(),
                        e.what());
        lua_concat(L, 2);
    } catch (const Error& e) {
        lua_pushstring(L, e.what());  // already carries the script position
    } catch (const std::exception& e) {
        pushWhere(L);
        lua_pushstring(L, e.what());
        lua_concat(L, 2);
    }
    return -1;
}

// Every bound call enters here. The Lua error is raised only after the catch
// blocks are left, so no C++ destructor is skipped.
int boundEntry(lua_State* L) {
    auto* set = static_cast<Overloads*>(lua_touserdata(L, lua_upvalueindex(1)));
    int results = guardedDispatch(L, *set);
    if (results < 0) return lua_error(L);
    return results;
}

}  // namespace

void Overloads::pushClosure(lua_State* L) {
    lua_pushlightuserdata(L, this);
    lua_pushcclosure(L, boundEntry, 1);
}

}  // namespace engine::lua
