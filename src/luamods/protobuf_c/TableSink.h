#pragma once

#include <lua.hpp>

#include <cstdint>

#include "luamods/protobuf_c/Field.h"

namespace city::luamods::pbc {

// Receives decoded values and stores them in a Lua table: single fields by
// name, repeated fields appended to an array. Message values become
// fn(typename, bytes). Holds no C++ resources, so a Lua error raised by fn
// may unwind through it.
class TableSink {
public:
    // fn, target and names (the type's field-name cache) are stack indices.
    TableSink(lua_State* L, int fn, int target, int names)
        : L_(L), fn_(fn), target_(target), names_(names) {}

    bool scalar(const Field& field, uint64_t bits);
    bool bytes(const Field& field, const uint8_t* data, size_t size);
    // A packed run of `count` values follows: a new array gets room for them.
    void expect(const Field& field, size_t count) {
        if (arrayField_ != &field) openArray(field, count);
    }
    // Drops the cached array from the stack.
    void finish();

private:
    void pushName(const Field& field);
    // Pushes the value; false when it is nil (an unknown enum id).
    bool pushScalar(const Field& field, uint64_t bits);
    void pushBytes(const Field& field, const uint8_t* data, size_t size);
    // Makes the field's array the stack top (below nothing else of ours).
    void openArray(const Field& field, size_t expected = 0);

    lua_State* L_;
    int fn_;
    int target_;
    int names_;
    // The repeated field whose array is on the stack top between values.
    const Field* arrayField_ = nullptr;
    int arrayCount_ = 0;
};

}  // namespace city::luamods::pbc
