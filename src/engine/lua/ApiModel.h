#pragma once

#include <string>
#include <vector>

namespace engine::lua {

class ClassRegistry;

// Everything scripts reach, as one plain description that the API dump's
// forms (listing, reference, editor annotations, luacheck standard) are
// written from: the bound classes and enumerations, and what base scripts
// and global C functions declare through annotations. Types are script types.
struct ApiModel {
    enum class Kind { Constructor, Method, Static, Property, StaticProperty, Enum };

    struct Param {
        std::string name;
        std::string type;  // "string", "integer?", "Vector3[]", "any..."
    };
    struct Overload {
        std::vector<Param> params;
        std::vector<std::string> results;
    };
    struct EnumValue {
        std::string name;
        int value = 0;
        std::string doc;
    };
    struct Member {
        Kind kind = Kind::Method;
        std::string name;
        std::string doc;
        std::vector<Overload> overloads;  // functions
        std::string type;                 // properties
        bool writable = false;
        std::vector<EnumValue> values;  // enumerations
    };
    struct Class {
        std::string name;  // "Mina.MinaClient"
        std::string base;
        std::string doc;
        std::vector<Member> members;
        bool library = false;   // a standard library table the base scripts extend
        bool scripted = false;  // declared by script annotations, not bound natively
    };
    struct Enum {
        std::string name;
        std::string doc;
        std::vector<EnumValue> values;
    };
    struct Function {
        std::string name;
        std::string doc;
        Overload overload;
    };
    struct Variable {
        std::string name;
        std::string type;
        std::string doc;
    };

    std::vector<Class> classes;
    std::vector<Enum> enums;
    std::vector<Function> functions;
    std::vector<Variable> variables;

    // The bound classes of `registry`, then what its annotations declare.
    static ApiModel of(const ClassRegistry& registry);

    const Class* findClass(const std::string& name) const;
    Class* findClass(const std::string& name);
    // "Vector3", or "Vector3[]?" -> "Vector3": the class a type names.
    static std::string baseType(std::string type);
    // "(integer, string?) -> boolean", or with names "(n: integer, text: string?)".
    static std::string signature(const Overload& overload, bool withNames);
    // Every description that is missing, as "Class.member" (empty when complete).
    std::vector<std::string> undescribed() const;
};

}  // namespace engine::lua
