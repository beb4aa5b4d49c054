#pragma once
#include <deque>
#include <map>
#include <string>
#include <string_view>

#include "luamods/pb/NameInterner.h"
#include "luamods/pb/Type.h"

namespace city::luamods::pb {

// All types of one interpreter. Loading only adds and merges; nothing is checked
// for consistency, so any descriptor set that parses can be loaded.
class TypeDatabase {
public:
    explicit TypeDatabase(NameInterner& interner) : interner_(interner) {}

    // Adds a leading dot when missing: names are always absolute.
    static std::string fullName(std::string_view name);

    Type* find(std::string_view name) const;  // live types only
    // The type named `name`, created as an empty message when unknown.
    Type* ensure(const std::string& fullName);
    // Like ensure, but also brings a cleared type back to life for a new definition.
    Type* define(const std::string& fullName);
    Field* newField();
    InternedName intern(const std::string& name) { return interner_.intern(name); }

    void removeType(Type& type);
    // Drops every type. While an encode or decode runs (`keepStorage`), the objects
    // are only emptied so the running call still reads valid memory.
    void clear(bool keepStorage);

    const std::map<std::string, Type*, std::less<>>& types() const { return byName_; }

private:
    NameInterner& interner_;
    std::deque<Type> typeStore_;
    std::deque<Field> fieldStore_;
    std::map<std::string, Type*, std::less<>> byName_;
};

}  // namespace city::luamods::pb
