#pragma once
#include <lua.hpp>

#include "luamods/pb/ModuleState.h"

namespace city::luamods::pb {

// Zero values, declared defaults and the per-type defaults table.
class DefaultValues {
public:
    DefaultValues(lua_State* L, ModuleState& state) : L_(L), state_(state) {}

    // The value a proto3 scalar has when absent.
    void pushZero(const Field& field) const;
    // The declared default_value; false (nothing pushed) when there is none.
    bool pushDeclared(const Field& field) const;
    // defaults(t): built on first use; it is its own __index.
    void pushTable(Type& type) const;

private:
    void pushInteger(const Field& field, uint64_t bits) const;

    lua_State* L_;
    ModuleState& state_;
};

}  // namespace city::luamods::pb
