/*
 * Stores decoded values in a Lua table by raw access. While values of one repeated field follow
 * each other, its array stays on the stack top and is appended to directly; a value of another
 * field pops it through finish. The caller therefore has to leave the stack top alone between
 * calls and call finish after the last value. The indices given to the constructor must be
 * absolute, because pushes here would shift relative ones.
 */
#include "luamods/protobuf_c/TableSink.h"

#include <cstring>

#include "luamods/protobuf_c/EnumType.h"
#include "luamods/protobuf_c/Numbers.h"

namespace city::luamods::pbc {

void TableSink::pushName(const Field& field) {
    // Lua arrays start at 1, so field index 0 is cached in slot 1.
    int slot = static_cast<int>(field.index) + 1;
    lua_rawgeti(L_, names_, slot);
    if (!lua_isnil(L_, -1)) return;
    lua_pop(L_, 1);
    lua_pushlstring(L_, field.name.data(), field.name.size());
    // rawseti pops one copy into the cache, and the other stays as the result.
    lua_pushvalue(L_, -1);
    lua_rawseti(L_, names_, slot);
}

bool TableSink::pushScalar(const Field& field, uint64_t bits) {
    switch (field.baseCode()) {
        case kCodeBool:
            lua_pushboolean(L_, bits != 0);
            return true;
        case kCodeEnum: {
            const std::string* name =
                field.enumType ? field.enumType->nameOf(static_cast<int32_t>(bits)) : nullptr;
            if (!name) {
                // Something is pushed even on failure, so the stack height is the same for both
                // results.
                lua_pushnil(L_);
                return false;
            }
            lua_pushlstring(L_, name->data(), name->size());
            return true;
        }
        // A Lua number holds integers exactly only up to 2^53, so the value travels as its eight
        // raw bytes.
        case kCodeFixed64: {
            char buf[8];
            std::memcpy(buf, &bits, 8);
            lua_pushlstring(L_, buf, 8);
            return true;
        }
        // The 32 bits are carried in the pointer value itself; nothing may dereference it.
        case kCodeFixed32:
            lua_pushlightuserdata(
                L_, reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(bits))));
            return true;
        case kCodeInteger:
            lua_pushnumber(L_, static_cast<double>(wireToInt64(field, bits)));
            return true;
        default:
            lua_pushnumber(L_, wireToDouble(field, bits));
            return true;
    }
}

void TableSink::pushBytes(const Field& field, const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    if (!field.isMessage()) {
        lua_pushlstring(L_, text, size);
        return;
    }
    lua_pushvalue(L_, fn_);
    lua_pushlstring(L_, field.typeName.data(), field.typeName.size());
    lua_pushlstring(L_, text, size);
    lua_call(L_, 2, 1);
}

bool TableSink::scalar(const Field& field, uint64_t bits) {
    if (field.repeated()) {
        if (arrayField_ != &field) openArray(field);
        // An unknown enum id is dropped without advancing the count, so the array gets no hole:
        // known, unknown, known fills slots 1 and 2.
        if (pushScalar(field, bits))
            lua_rawseti(L_, -2, ++arrayCount_);
        else
            lua_pop(L_, 1);
        return true;
    }
    finish();
    pushName(field);
    pushScalar(field, bits);
    // For an unknown enum id the value is nil, which removes the key if an earlier value had set
    // it.
    lua_rawset(L_, target_);
    return true;
}

bool TableSink::bytes(const Field& field, const uint8_t* data, size_t size) {
    if (field.repeated()) {
        if (arrayField_ != &field) openArray(field);
        pushBytes(field, data, size);
        // fn may have touched the array; append after whatever it holds now
        if (field.isMessage()) arrayCount_ = static_cast<int>(lua_objlen(L_, -2));
        lua_rawseti(L_, -2, ++arrayCount_);
        return true;
    }
    finish();
    pushName(field);
    pushBytes(field, data, size);
    lua_rawset(L_, target_);
    return true;
}

void TableSink::openArray(const Field& field, size_t expected) {
    finish();
    pushName(field);
    lua_rawget(L_, target_);
    // A field may come back after others, as in a, b, a. The second run finds the array made by
    // the first and continues after its last element.
    if (!lua_istable(L_, -1)) {
        lua_pop(L_, 1);
        // The count comes from bytes already in hand, so it stays bounded by the input.
        lua_createtable(L_, static_cast<int>(expected), 0);
        pushName(field);
        // Copies the array from beneath the name; rawset then pops name and copy, leaving the
        // array on top.
        lua_pushvalue(L_, -2);
        lua_rawset(L_, target_);
    }
    arrayField_ = &field;
    arrayCount_ = static_cast<int>(lua_objlen(L_, -1));
}

void TableSink::finish() {
    // Pops only when an array is cached, so calling it twice in a row does no harm.
    if (arrayField_) lua_pop(L_, 1);
    arrayField_ = nullptr;
}

}  // namespace city::luamods::pbc
