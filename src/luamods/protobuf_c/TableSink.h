#pragma once

#include <lua.hpp>

#include <cstdint>

#include "luamods/protobuf_c/Field.h"

namespace city::pbc {

// Receives decoded values and stores them in a Lua table: single fields by
// name, repeated fields appended to an array. Message values become
// fn(typename, bytes). Holds no C++ resources, so a Lua error raised by fn
// may unwind through it.
class TableSink {
public:
    TableSink(lua_State* L, int fn, int target) : L_(L), fn_(fn), target_(target) {}
    ~TableSink() = default;

    bool scalar(const Field& field, uint64_t bits);
    bool bytes(const Field& field, const uint8_t* data, size_t size);
    // Drops the cached array from the stack.
    void finish();

private:
    void pushName(const Field& field) { lua_pushlstring(L_, field.name.data(), field.name.size()); }
    // Stores the value on the stack top into target.
    void store(const Field& field);
    void openArray(const Field& field);

    lua_State* L_;
    int fn_;
    int target_;
    // The repeated field whose array sits just below the value being stored.
    const Field* arrayField_ = nullptr;
    int arrayCount_ = 0;
};

}  // namespace city::pbc
