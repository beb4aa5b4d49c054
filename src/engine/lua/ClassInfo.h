#pragma once

#include "engine/lua/Callable.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace engine::lua {

// One bound class: its names, its base, its members, and the Lua tables
// behind it (held as registry refs of the owning state).
// One named integer of an enumeration, with its one-line meaning.
struct EnumValue {
    EnumValue(std::string name, int value, std::string doc = {})
        : name(std::move(name)), value(value), doc(std::move(doc)) {}
    std::string name;
    int value = 0;
    std::string doc;
};

struct ClassInfo {
    enum class MemberKind { Constructor, Method, Static, Property, StaticProperty, Enum };
    struct Member {
        MemberKind kind;
        std::string name;
        Overloads* getter = nullptr;      // functions and getters
        Overloads* setter = nullptr;      // properties that can be written
        std::vector<EnumValue> values;    // enumerations
        std::string doc;                  // one line for the API reference
        std::vector<std::string> params;  // parameter names, when given
    };

    std::string name;       // "MinaClient"
    std::string nameSpace;  // "Mina", or empty
    std::string doc;        // one line for the API reference
    const std::type_info* type = nullptr;
    const ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;  // this class's pointer -> base's pointer
    bool hasProperties = false;        // this class or a base
    // Engine objects: a keeper that notices destruction, and their identity.
    std::size_t keeperSize = 0;
    Keeper* (*makeKeeper)(void* storage, void* ptr) = nullptr;
    double (*identity)(void* ptr) = nullptr;
    // Objects scripts share that can still end (see ClassBuilder::aliveWhile).
    bool (*alive)(const void* ptr) = nullptr;
    std::vector<Member> members;
    std::vector<std::unique_ptr<Overloads>> functions;  // owned; closures point here

    int metatable = -2;  // registry refs (LUA_NOREF until created)
    int methods = -2;
    int getters = -2;
    int setters = -2;
    int classTable = -2;
    int staticGetters = -2;
    int staticSetters = -2;

    std::string fullName() const { return nameSpace.empty() ? name : nameSpace + "." + name; }
    Member* findMember(MemberKind kind, const std::string& memberName) {
        for (auto& m : members) {
            if (m.kind == kind && m.name == memberName) return &m;
        }
        return nullptr;
    }
    Member* findMember(const std::string& memberName) {
        for (auto& m : members) {
            if (m.name == memberName) return &m;
        }
        return nullptr;
    }
};

}  // namespace engine::lua
