#include "engine/lua/ClassRegistry.h"

#include "engine/lua/ApiListing.h"
#include "engine/lua/ApiModel.h"
#include "engine/lua/StackCheck.h"
#include "engine/lua/State.h"

#include <cxxabi.h>
#include <fmt/format.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace engine::lua {
namespace {

using Kind = ClassInfo::MemberKind;

std::string demangle(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : type.name();
    std::free(name);
    return out;
}

// obj[key]: methods first, then property getters. Upvalues: methods, getters.
int instanceIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    if (lua_isnil(L, -1)) return 1;
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// obj[key] = value through a setter. Upvalues: setters, getters, class name.
int instanceNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(2));
    const char* cls = lua_tostring(L, lua_upvalueindex(3));
    const char* key = lua_tostring(L, 2);
    if (!lua_isnil(L, -1)) return luaL_error(L, "property '%s' of %s is read-only", key, cls);
    return luaL_error(L, "%s has no property '%s'", cls, key ? key : "?");
}

int collectBox(lua_State* L) {
    ObjectBox* box = ObjectBox::from(L, 1);
    if (box && box->keeper) {
        box->keeper->~Keeper();
        box->keeper = nullptr;
        box->checksAlive = false;
        box->ptr = nullptr;
    }
    return 0;
}

// Upvalue: class name.
int boxToString(lua_State* L) {
    ObjectBox* box = ObjectBox::from(L, 1);
    const char* cls = lua_tostring(L, lua_upvalueindex(1));
    if (!box || !box->get()) {
        lua_pushfstring(L, "%s (destroyed)", cls);
    } else {
        lua_pushfstring(L, "%s: %p", cls, box->get());
    }
    return 1;
}

// Class[key]: static getters, then the base class. Upvalues: static getters, base table.
int staticIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_call(L, 0, 1);
        return 1;
    }
    if (lua_istable(L, lua_upvalueindex(2))) {
        lua_pushvalue(L, 2);
        lua_gettable(L, lua_upvalueindex(2));
        return 1;
    }
    lua_pushnil(L);
    return 1;
}

// Class[key] = value: static setters; other new keys are the script's own.
// Upvalues: static setters, static getters, class name.
int staticNewIndex(lua_State* L) {
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 3);
        lua_call(L, 1, 0);
        return 0;
    }
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (!lua_isnil(L, -1)) {
        return luaL_error(L, "property '%s' of %s is read-only", lua_tostring(L, 2),
                          lua_tostring(L, lua_upvalueindex(3)));
    }
    lua_settop(L, 3);
    lua_rawset(L, 1);
    return 0;
}

// Class(...) calls Class.New(...). Upvalue: the class table.
int constructCall(lua_State* L) {
    lua_remove(L, 1);
    lua_getfield(L, lua_upvalueindex(1), "New");
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

int isNullFunction(lua_State* L) {
    lua_pushboolean(L, ClassRegistry::isNull(L, 1));
    return 1;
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

ClassRegistry::ClassRegistry(lua_State* L) : L_(L) {
    lua_newtable(L_);
    lua_newtable(L_);
    lua_pushstring(L_, "v");
    lua_setfield(L_, -2, "__mode");
    lua_setmetatable(L_, -2);
    objects_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_pushcfunction(L_, isNullFunction);
    lua_setglobal(L_, "IsNull");
    annotate(R"(---True for nil and for a bound object that has been destroyed.
---@param value any
---@return boolean
function IsNull(value) end)");
}

ClassRegistry& ClassRegistry::of(lua_State* L) {
    return State::from(L).classes();
}

const ClassInfo* ClassRegistry::find(const std::type_info& type) const {
    auto it = byType_.find(std::type_index(type));
    return it == byType_.end() ? nullptr : it->second;
}

const ClassInfo* ClassRegistry::find(std::string_view fullName) const {
    for (const auto& cls : classes_) {
        if (cls->fullName() == fullName || cls->name == fullName) return cls.get();
    }
    return nullptr;
}

std::vector<const ClassInfo*> ClassRegistry::all() const {
    std::vector<const ClassInfo*> out;
    for (const auto& cls : classes_)
        out.push_back(cls.get());
    return out;
}

void ClassRegistry::pushRef(int ref) const {
    lua_rawgeti(L_, LUA_REGISTRYINDEX, ref);
}

int ClassRegistry::newTable() {
    lua_newtable(L_);
    return luaL_ref(L_, LUA_REGISTRYINDEX);
}

void ClassRegistry::publish(std::string_view fullName) {
    StackCheck check(L_, -1);  // pops the published value
    int value = lua_gettop(L_);
    size_t dot = fullName.rfind('.');
    std::string name(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
    lua_pushvalue(L_, value);
    lua_setglobal(L_, name.c_str());
    if (dot != std::string_view::npos) {
        // Walk or create the namespace tables: "A.B.Name" -> A.B.Name.
        lua_pushvalue(L_, LUA_GLOBALSINDEX);
        std::string_view path = fullName.substr(0, dot);
        while (!path.empty()) {
            size_t next = path.find('.');
            std::string part(path.substr(0, next));
            lua_getfield(L_, -1, part.c_str());
            if (!lua_istable(L_, -1)) {
                lua_pop(L_, 1);
                lua_newtable(L_);
                lua_pushvalue(L_, -1);
                lua_setfield(L_, -3, part.c_str());
            }
            lua_remove(L_, -2);
            path = next == std::string_view::npos ? std::string_view() : path.substr(next + 1);
        }
        lua_pushvalue(L_, value);
        lua_setfield(L_, -2, name.c_str());
        lua_pop(L_, 1);
    }
    lua_settop(L_, value - 1);
}

ClassInfo& ClassRegistry::declared(const std::type_info& type) {
    auto it = byType_.find(std::type_index(type));
    if (it == byType_.end())
        throw std::logic_error(std::string("extending a class that is not declared yet: ") +
                               type.name());
    return *it->second;
}

ClassInfo& ClassRegistry::create(std::string_view fullName, const std::type_info& type) {
    if (auto it = byType_.find(std::type_index(type)); it != byType_.end())
        throw std::logic_error(it->second->fullName() + " is declared already; extend it");
    auto cls = std::make_unique<ClassInfo>();
    size_t dot = fullName.rfind('.');
    cls->name = std::string(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
    if (dot != std::string_view::npos) cls->nameSpace = std::string(fullName.substr(0, dot));
    cls->type = &type;
    cls->methods = newTable();
    cls->getters = newTable();
    cls->setters = newTable();
    cls->staticGetters = newTable();
    cls->staticSetters = newTable();

    lua_newtable(L_);  // the instance metatable
    lua_pushstring(L_, cls->fullName().c_str());
    lua_setfield(L_, -2, "__name");
    lua_pushcfunction(L_, collectBox);
    lua_setfield(L_, -2, "__gc");
    lua_pushstring(L_, cls->fullName().c_str());
    lua_pushcclosure(L_, boxToString, 1);
    lua_setfield(L_, -2, "__tostring");
    pushRef(cls->setters);
    pushRef(cls->getters);
    lua_pushstring(L_, cls->fullName().c_str());
    lua_pushcclosure(L_, instanceNewIndex, 3);
    lua_setfield(L_, -2, "__newindex");
    cls->metatable = luaL_ref(L_, LUA_REGISTRYINDEX);

    cls->classTable = newTable();
    ClassInfo& ref = *cls;
    byType_[std::type_index(type)] = cls.get();
    classes_.push_back(std::move(cls));
    refreshIndex(ref);
    refreshStaticIndex(ref);
    pushRef(ref.classTable);
    publish(ref.fullName());
    return ref;
}

void ClassRegistry::setChain(int childRef, int baseRef) {
    pushRef(childRef);
    lua_newtable(L_);
    pushRef(baseRef);
    lua_setfield(L_, -2, "__index");
    lua_setmetatable(L_, -2);
    lua_pop(L_, 1);
}

void ClassRegistry::setBase(ClassInfo& cls, const ClassInfo& base, void* (*toBase)(void*)) {
    StackCheck check(L_);
    cls.base = &base;
    cls.toBase = toBase;
    setChain(cls.methods, base.methods);
    setChain(cls.getters, base.getters);
    setChain(cls.setters, base.setters);
    refreshIndex(cls);
    refreshStaticIndex(cls);
}

void ClassRegistry::refreshIndex(ClassInfo& cls) {
    StackCheck check(L_);
    bool props = false;
    for (const ClassInfo* c = &cls; c; c = c->base) {
        for (const auto& m : c->members)
            props = props || m.kind == Kind::Property;
    }
    cls.hasProperties = props;
    pushRef(cls.metatable);
    if (props) {
        pushRef(cls.methods);
        pushRef(cls.getters);
        lua_pushcclosure(L_, instanceIndex, 2);
    } else {
        // Methods only: a plain table lookup is the fastest path scripts get.
        pushRef(cls.methods);
    }
    lua_setfield(L_, -2, "__index");
    lua_pop(L_, 1);
    for (auto& other : classes_) {
        if (other->base == &cls) refreshIndex(*other);
    }
}

void ClassRegistry::refreshStaticIndex(ClassInfo& cls) {
    StackCheck check(L_);
    pushRef(cls.classTable);
    lua_newtable(L_);
    pushRef(cls.staticGetters);
    if (cls.base) {
        pushRef(cls.base->classTable);
    } else {
        lua_pushnil(L_);
    }
    lua_pushcclosure(L_, staticIndex, 2);
    lua_setfield(L_, -2, "__index");
    pushRef(cls.staticSetters);
    pushRef(cls.staticGetters);
    lua_pushstring(L_, cls.fullName().c_str());
    lua_pushcclosure(L_, staticNewIndex, 3);
    lua_setfield(L_, -2, "__newindex");
    if (cls.findMember(Kind::Constructor, "New")) {
        pushRef(cls.classTable);
        lua_pushcclosure(L_, constructCall, 1);
        lua_setfield(L_, -2, "__call");
    }
    lua_setmetatable(L_, -2);
    lua_pop(L_, 1);
}

Overloads& ClassRegistry::overloads(ClassInfo& cls, Kind kind, const std::string& name,
                                    const char* separator, bool& created) {
    created = false;
    if (ClassInfo::Member* m = cls.findMember(kind, name)) return *m->getter;
    cls.functions.push_back(std::make_unique<Overloads>(cls.fullName() + separator + name));
    Overloads& set = *cls.functions.back();
    cls.members.push_back({kind, name, &set, nullptr, {}, {}, {}});
    created = true;
    return set;
}

void ClassRegistry::setInTable(int tableRef, const std::string& name, Overloads& set) {
    pushRef(tableRef);
    set.pushClosure(L_);
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
}

void ClassRegistry::addMethod(ClassInfo& cls, const std::string& name,
                              std::unique_ptr<Callable> callable) {
    bool created = false;
    Overloads& set = overloads(cls, Kind::Method, name, ":", created);
    set.add(std::move(callable));
    if (created) setInTable(cls.methods, name, set);
}

void ClassRegistry::addStatic(ClassInfo& cls, const std::string& name,
                              std::unique_ptr<Callable> callable) {
    bool created = false;
    Overloads& set = overloads(cls, Kind::Static, name, ".", created);
    set.add(std::move(callable));
    if (created) {
        setInTable(cls.classTable, name, set);  // goes through __newindex: rawset
    }
}

void ClassRegistry::addConstructor(ClassInfo& cls, std::unique_ptr<Callable> callable) {
    bool created = false;
    Overloads& set = overloads(cls, Kind::Constructor, "New", ".", created);
    set.add(std::move(callable));
    if (created) {
        setInTable(cls.classTable, "New", set);
        refreshStaticIndex(cls);
    }
}

ClassInfo::Member ClassRegistry::addAccessors(ClassInfo& cls, Kind kind, const std::string& name,
                                              std::unique_ptr<Callable> getter,
                                              std::unique_ptr<Callable> setter) {
    auto own = [&](std::unique_ptr<Callable> callable) {
        cls.functions.push_back(std::make_unique<Overloads>(cls.fullName() + "." + name));
        Overloads* set = cls.functions.back().get();
        set->add(std::move(callable));
        return set;
    };
    Overloads* get = own(std::move(getter));
    Overloads* set = setter ? own(std::move(setter)) : nullptr;
    cls.members.push_back({kind, name, get, set, {}, {}, {}});
    return cls.members.back();
}

void ClassRegistry::addProperty(ClassInfo& cls, const std::string& name,
                                std::unique_ptr<Callable> getter,
                                std::unique_ptr<Callable> setter) {
    ClassInfo::Member m =
        addAccessors(cls, Kind::Property, name, std::move(getter), std::move(setter));
    setInTable(cls.getters, name, *m.getter);
    if (m.setter) setInTable(cls.setters, name, *m.setter);
    refreshIndex(cls);
}

void ClassRegistry::addStaticProperty(ClassInfo& cls, const std::string& name,
                                      std::unique_ptr<Callable> getter,
                                      std::unique_ptr<Callable> setter) {
    ClassInfo::Member m =
        addAccessors(cls, Kind::StaticProperty, name, std::move(getter), std::move(setter));
    setInTable(cls.staticGetters, name, *m.getter);
    if (m.setter) setInTable(cls.staticSetters, name, *m.setter);
}

namespace {
void pushEnumTable(lua_State* L, const ClassRegistry::EnumValues& values) {
    lua_createtable(L, 0, static_cast<int>(values.size()));
    for (const EnumValue& value : values) {
        lua_pushinteger(L, value.value);
        lua_setfield(L, -2, value.name.c_str());
    }
}
}  // namespace

void ClassRegistry::addEnum(ClassInfo& cls, const std::string& name, const EnumValues& values) {
    cls.members.push_back({Kind::Enum, name, nullptr, nullptr, values, {}, {}});
    pushRef(cls.classTable);
    pushEnumTable(L_, values);
    lua_setfield(L_, -2, name.c_str());
    lua_pop(L_, 1);
}

void ClassRegistry::enumeration(std::string_view fullName, const EnumValues& values,
                                std::string doc) {
    StackCheck check(L_);
    enums_.push_back({std::string(fullName), values, std::move(doc)});
    pushEnumTable(L_, values);
    publish(fullName);
}

void ClassRegistry::pushBox(lua_State* L, const ClassInfo& cls, void* ptr,
                            std::shared_ptr<void> owner) {
    StackCheck check(L, 1);
    // L may be a coroutine of the main state: every push goes to L.
    lua_rawgeti(L, LUA_REGISTRYINDEX, objects_);
    if (cls.identity) {
        lua_pushnumber(L, cls.identity(ptr));
    } else {
        lua_pushlightuserdata(L, ptr);
    }
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    if (ObjectBox* cached = ObjectBox::from(L, -1)) {
        bool sameObject = cached->cls == &cls && cached->get() == ptr;
        bool ownershipKept = !owner || cached->keeper;
        if (sameObject && ownershipKept) {
            lua_replace(L, -3);
            lua_pop(L, 1);
            return;
        }
    }
    lua_pop(L, 1);
    // Stack: cache, key.
    std::size_t keeperSize = cls.makeKeeper ? cls.keeperSize
                             : owner        ? sizeof(SharedKeeper<void>)
                                            : 0;
    void* memory = lua_newuserdata(L, sizeof(ObjectBox) + keeperSize);
    auto* box = new (memory) ObjectBox{ObjectBox::kMagic, &cls, cls.type, ptr, nullptr, false};
    void* storage = static_cast<char*>(memory) + sizeof(ObjectBox);
    if (cls.makeKeeper) {
        box->keeper = cls.makeKeeper(storage, ptr);
        box->checksAlive = true;
    } else if (owner) {
        box->keeper = new (storage) SharedKeeper<void>(std::move(owner));
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_insert(L, -4);  // box, cache, key, box
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

bool ClassRegistry::isNull(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return true;
    ObjectBox* box = ObjectBox::from(L, index);
    return box && !box->get();
}

std::string ClassRegistry::dump() const {
    return ApiListing::write(ApiModel::of(*this));
}

std::string Callable::signature(const ClassRegistry& registry) const {
    std::string out = "(";
    for (const std::string& type : parameterTypes(registry))
        out += (out.size() > 1 ? ", " : "") + type;
    out += ")";
    const std::vector<std::string> results = resultTypes(registry);
    if (!results.empty()) out += " -> " + resultName(registry);
    return out;
}

std::string Callable::resultName(const ClassRegistry& registry) const {
    std::string out;
    for (const std::string& type : resultTypes(registry))
        out += (out.empty() ? "" : ", ") + type;
    return out.empty() ? "nil" : out;
}

}  // namespace engine::lua
