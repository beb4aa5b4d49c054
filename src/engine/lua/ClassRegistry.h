#pragma once

#include "engine/lua/ClassInfo.h"

#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine::lua {

template <class T>
class ClassBuilder;

// Every class bound into one state: creates the Lua tables behind each class
// and member, boxes objects (one userdata per live object) and prints the API.
class ClassRegistry {
public:
    using EnumValues = std::vector<EnumValue>;
    // A top-level enumeration, as published.
    struct TopEnum {
        std::string fullName;
        EnumValues values;
        std::string doc;
    };

    explicit ClassRegistry(lua_State* L);
    ClassRegistry(const ClassRegistry&) = delete;
    ClassRegistry& operator=(const ClassRegistry&) = delete;

    static ClassRegistry& of(lua_State* L);

    // Declares T under "Name" or "Space.Name"; a class is declared once, by
    // the folder that owns it, and declaring it again is a logic_error.
    template <class T>
    ClassBuilder<T> define(std::string_view fullName);
    // Adds members to a class declared by another folder (Util, GameManager,
    // Material take members from several subsystems); a logic_error when T is
    // not declared yet, so the binding order is checked, not guessed.
    template <class T>
    ClassBuilder<T> extend();
    // A global table of integers (also under its namespace table).
    void enumeration(std::string_view fullName, const EnumValues& values, std::string doc = {});
    const std::vector<TopEnum>& enumerations() const { return enums_; }

    // Lua annotation text (`---` lines before declarations) describing what
    // is not bound through classes: base-script tables and functions, global
    // C functions. Read by the API dump.
    void annotate(std::string text) { annotations_.push_back(std::move(text)); }
    // The same, read from a script file when the API is dumped.
    void annotateFile(std::string path) { annotationFiles_.push_back(std::move(path)); }
    const std::vector<std::string>& annotations() const { return annotations_; }
    const std::vector<std::string>& annotationFiles() const { return annotationFiles_; }

    const ClassInfo* find(const std::type_info& type) const;
    const ClassInfo* find(std::string_view fullName) const;
    std::vector<const ClassInfo*> all() const;
    // Every class and top-level enumeration with its members and signatures.
    std::string dump() const;

    // Used by ClassBuilder.
    ClassInfo& create(std::string_view fullName, const std::type_info& type);
    ClassInfo& declared(const std::type_info& type);
    void setBase(ClassInfo& cls, const ClassInfo& base, void* (*toBase)(void*));
    void addMethod(ClassInfo& cls, const std::string& name, std::unique_ptr<Callable> callable);
    void addStatic(ClassInfo& cls, const std::string& name, std::unique_ptr<Callable> callable);
    void addConstructor(ClassInfo& cls, std::unique_ptr<Callable> callable);
    void addProperty(ClassInfo& cls, const std::string& name, std::unique_ptr<Callable> getter,
                     std::unique_ptr<Callable> setter);
    void addStaticProperty(ClassInfo& cls, const std::string& name,
                           std::unique_ptr<Callable> getter, std::unique_ptr<Callable> setter);
    void addEnum(ClassInfo& cls, const std::string& name, const EnumValues& values);

    // Pushes the userdata of an object of class `cls` (the same one while it lives).
    void pushBox(lua_State* L, const ClassInfo& cls, void* ptr, std::shared_ptr<void> owner);
    // nil, or a bound object that has been destroyed.
    static bool isNull(lua_State* L, int index);

private:
    Overloads& overloads(ClassInfo& cls, ClassInfo::MemberKind kind, const std::string& name,
                         const char* separator, bool& created);
    // A property's getter and optional setter as functions of `cls`, recorded as its member.
    ClassInfo::Member addAccessors(ClassInfo& cls, ClassInfo::MemberKind kind,
                                   const std::string& name, std::unique_ptr<Callable> getter,
                                   std::unique_ptr<Callable> setter);
    void setInTable(int tableRef, const std::string& name, Overloads& set);
    void pushRef(int ref) const;
    int newTable();
    void setChain(int childRef, int baseRef);
    void refreshIndex(ClassInfo& cls);
    void refreshStaticIndex(ClassInfo& cls);
    // Sets global `name` and Space.name for a value on the top (popped).
    void publish(std::string_view fullName);

    lua_State* L_;
    std::vector<std::unique_ptr<ClassInfo>> classes_;
    std::unordered_map<std::type_index, ClassInfo*> byType_;
    std::vector<TopEnum> enums_;
    std::vector<std::string> annotations_;
    std::vector<std::string> annotationFiles_;
    int objects_ = -2;  // weak-valued cache: identity -> userdata
};

}  // namespace engine::lua

#include "engine/lua/ClassBuilder.h"
