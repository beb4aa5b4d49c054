// Building the Lua side of bound classes: their tables, members, bases,
// enumerations, publication under their names, and one box per live object.
#include "engine/lua/ClassRegistry.h"

#include "engine/lua/ClassMetamethods.h"
#include "engine/lua/StackCheck.h"
#include "engine/lua/State.h"

#include <stdexcept>

namespace engine::lua {
namespace {

using Kind = ClassInfo::MemberKind;

}  // namespace

// Sets up the cache that pushBox reads and fills, mapping an object's key to its box. Its values
// are weak, so the cache alone does not keep a box alive: once scripts drop the box, Lua may
// collect it and the entry disappears.
ClassRegistry::ClassRegistry(lua_State* L) : L_(L) {
    lua_newtable(L_);
    lua_newtable(L_);
    lua_pushstring(L_, "v");
    lua_setfield(L_, -2, "__mode");
    lua_setmetatable(L_, -2);
    objects_ = luaL_ref(L_, LUA_REGISTRYINDEX);
    lua_pushcfunction(L_, metamethods::isNull);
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

// Accepts the full or the short name and returns the first match in declaration order. With
// "A.Node" declared before "B.Node", "Node" gives A.Node, while "B.Node" is unambiguous.
const ClassInfo* ClassRegistry::find(std::string_view fullName) const {
    for (const auto& cls : classes_) {
        if (cls->fullName() == fullName || cls->name == fullName) return cls.get();
    }
    return nullptr;
}

// Lists classes in declaration order. The pointers are borrowed; the registry keeps ownership.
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

// Takes the value on top of the stack and stores it under its short name as a global, then inside
// its namespace tables too. "A.B.Name" becomes reachable as both Name and A.B.Name, and a later
// publication with the same short name takes over the global.
void ClassRegistry::publish(std::string_view fullName) {
    StackCheck check(L_, -1);  // pops the published value
    // An absolute index, because the pushes below would shift a relative one.
    int value = lua_gettop(L_);
    size_t dot = fullName.rfind('.');
    std::string name(dot == std::string_view::npos ? fullName : fullName.substr(dot + 1));
    lua_pushvalue(L_, value);
    lua_setglobal(L_, name.c_str());
    if (dot != std::string_view::npos) {
        // Walk or create the namespace tables: "A.B.Name" -> A.B.Name.
        lua_pushvalue(L_, LUA_GLOBALSINDEX);
        std::string_view path = fullName.substr(0, dot);
        // For "A.B.Name" the path is "A.B": the first pass enters A and leaves "B", the second
        // enters B and leaves it empty. One table, the current namespace, stays on the stack
        // between passes.
        while (!path.empty()) {
            size_t next = path.find('.');
            std::string part(path.substr(0, next));
            lua_getfield(L_, -1, part.c_str());
            // Whatever is not a table under this name, nil included, gets replaced by a new table.
            // An existing table is reused, so classes can share a namespace.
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

// Declares a C++ type once and builds its tables up front. The closures and chains made later
// capture these same tables, so members added afterwards show up without recreating them.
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
    lua_pushcfunction(L_, metamethods::collectBox);
    lua_setfield(L_, -2, "__gc");
    lua_pushstring(L_, cls->fullName().c_str());
    lua_pushcclosure(L_, metamethods::boxToString, 1);
    lua_setfield(L_, -2, "__tostring");
    // The push order fixes the upvalue numbers instanceNewIndex relies on: setters 1, getters 2,
    // class name 3.
    pushRef(cls->setters);
    pushRef(cls->getters);
    lua_pushstring(L_, cls->fullName().c_str());
    lua_pushcclosure(L_, metamethods::instanceNewIndex, 3);
    lua_setfield(L_, -2, "__newindex");
    cls->metatable = luaL_ref(L_, LUA_REGISTRYINDEX);

    cls->classTable = newTable();
    // Taken before the move below empties cls. The vector holds unique_ptrs, so this reference and
    // the pointer in byType_ stay valid when classes_ grows.
    ClassInfo& ref = *cls;
    byType_[std::type_index(type)] = cls.get();
    classes_.push_back(std::move(cls));
    refreshIndex(ref);
    refreshStaticIndex(ref);
    pushRef(ref.classTable);
    publish(ref.fullName());
    return ref;
}

// Gives the child table a metatable whose __index is the base table. A missing key falls through
// to the base at lookup time, so members the base gains later are found too, and an entry in the
// child hides the base's.
void ClassRegistry::setChain(int childRef, int baseRef) {
    pushRef(childRef);
    lua_newtable(L_);
    pushRef(baseRef);
    lua_setfield(L_, -2, "__index");
    lua_setmetatable(L_, -2);
    lua_pop(L_, 1);
}

// Links members by chaining tables instead of copying them. Both refreshes have to follow the
// assignment of cls.base, since they read it to look for inherited properties and to capture the
// base's class table.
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

// Chooses how instances look up keys, depending on whether the class or an ancestor has a
// property. Must run after a change to the members or the base that can alter that answer.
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
        lua_pushcclosure(L_, metamethods::instanceIndex, 2);
    } else {
        // Methods only: a plain table lookup is the fastest path scripts get.
        pushRef(cls.methods);
    }
    lua_setfield(L_, -2, "__index");
    lua_pop(L_, 1);
    // A property added here changes the answer for derived classes as well. Each direct child is
    // refreshed and in turn refreshes its own children, so the base links must not form a cycle.
    for (auto& other : classes_) {
        if (other->base == &cls) refreshIndex(*other);
    }
}

// Replaces the class table's metatable with a new one. The base's class table is captured as an
// upvalue, so a new base or a first constructor needs another call; new static properties do not,
// as the captured tables are shared.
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
    lua_pushcclosure(L_, metamethods::staticIndex, 2);
    lua_setfield(L_, -2, "__index");
    pushRef(cls.staticSetters);
    pushRef(cls.staticGetters);
    lua_pushstring(L_, cls.fullName().c_str());
    lua_pushcclosure(L_, metamethods::staticNewIndex, 3);
    lua_setfield(L_, -2, "__newindex");
    // Lua does not look for __call through __index, so Class(...) works only where the class
    // itself has a constructor, even if its base has one.
    if (cls.findMember(Kind::Constructor, "New")) {
        pushRef(cls.classTable);
        lua_pushcclosure(L_, metamethods::constructCall, 1);
        lua_setfield(L_, -2, "__call");
    }
    lua_setmetatable(L_, -2);
    lua_pop(L_, 1);
}

// Finds the overload set for this kind and name in the class itself, or creates it. Base classes
// are not searched, so a method of the same name in a derived class starts its own set and hides
// the base's. A method Run of A.B is labelled "A.B:Run".
Overloads& ClassRegistry::overloads(ClassInfo& cls, Kind kind, const std::string& name,
                                    const char* separator, bool& created) {
    created = false;
    if (ClassInfo::Member* m = cls.findMember(kind, name)) return *m->getter;
    // Held by unique_ptr because the Lua closures point at the set, which must not move when the
    // vector grows.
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
    // One closure serves the whole set, so a second overload only joins the set and the table
    // entry stays as it is.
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
        // The Constructor member exists by now, so the rebuilt metatable gains __call. Further
        // constructors join the same set and need no rebuild.
        refreshStaticIndex(cls);
    }
}

// Creates separate sets for getter and setter and records them as one member. The result is a
// copy, so changing it does not affect cls.members, though its pointers lead to the sets the class
// owns.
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
    // Without a setter the name is absent from this class's setters, which is how instanceNewIndex
    // tells a read-only property from an unknown one.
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
// Leaves the new table on the stack for the caller to store or publish.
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

// Leaves one box for ptr on top of L, reusing the cached one when it still fits, so repeated
// pushes of a live object normally give scripts the same userdata. A null owner means the call
// passes no shared ownership.
void ClassRegistry::pushBox(lua_State* L, const ClassInfo& cls, void* ptr,
                            std::shared_ptr<void> owner) {
    StackCheck check(L, 1);
    // L may be a coroutine of the main state: every push goes to L.
    lua_rawgeti(L, LUA_REGISTRYINDEX, objects_);
    // Numbers and light userdata are distinct kinds of key, so an identity cannot collide with an
    // address.
    if (cls.identity) {
        lua_pushnumber(L, cls.identity(ptr));
    } else {
        lua_pushlightuserdata(L, ptr);
    }
    lua_pushvalue(L, -1);
    lua_rawget(L, -3);
    if (ObjectBox* cached = ObjectBox::from(L, -1)) {
        // An equal key is not enough: an object and its first member can share an address but
        // differ in class, and a box whose object is gone no longer returns ptr.
        bool sameObject = cached->cls == &cls && cached->get() == ptr;
        // A box without a keeper owns nothing, so reusing it would lose the owner passed in now.
        // Pushing first by raw pointer and then by shared_ptr therefore makes a second box; the
        // reverse order reuses the owning one.
        bool ownershipKept = !owner || cached->keeper;
        if (sameObject && ownershipKept) {
            lua_replace(L, -3);
            lua_pop(L, 1);
            return;
        }
    }
    lua_pop(L, 1);
    // Stack: cache, key.
    bool checked = owner && cls.alive && !cls.makeKeeper;
    // The keeper lives in the same userdata block, right behind the ObjectBox. These cases must
    // match the branches below, or a keeper would be built in too little space; a plain borrowed
    // pointer needs 0 extra bytes.
    std::size_t keeperSize = cls.makeKeeper ? cls.keeperSize
                             : checked      ? sizeof(CheckedSharedKeeper)
                             : owner        ? sizeof(SharedKeeper<void>)
                                            : 0;
    void* memory = lua_newuserdata(L, sizeof(ObjectBox) + keeperSize);
    auto* box = new (memory) ObjectBox{ObjectBox::kMagic, &cls, cls.type, ptr, nullptr, false};
    void* storage = static_cast<char*>(memory) + sizeof(ObjectBox);
    if (cls.makeKeeper) {
        box->keeper = cls.makeKeeper(storage, ptr);
        box->checksAlive = true;
    } else if (checked) {
        box->keeper = new (storage) CheckedSharedKeeper(std::move(owner), ptr, cls.alive);
        box->checksAlive = true;
    } else if (owner) {
        box->keeper = new (storage) SharedKeeper<void>(std::move(owner));
    }
    // Attached only once the box and keeper are complete, because from here on collection runs
    // collectBox, which destroys the keeper.
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatable);
    lua_setmetatable(L, -2);
    lua_pushvalue(L, -1);
    lua_insert(L, -4);  // box, cache, key, box
    // Overwrites an entry that was rejected above. Scripts still holding the older box keep it,
    // but later pushes find this one.
    lua_rawset(L, -3);
    lua_pop(L, 1);
}

// True for a missing argument, nil, or a box whose object is gone. Other values, such as 0, false
// or a plain table, are not null.
bool ClassRegistry::isNull(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return true;
    ObjectBox* box = ObjectBox::from(L, index);
    return box && !box->get();
}

}  // namespace engine::lua
