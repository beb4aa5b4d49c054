#include "luamods/protobuf_c/TableSink.h"

#include <cstring>

#include "luamods/protobuf_c/EnumType.h"
#include "luamods/protobuf_c/Numbers.h"

namespace city::pbc {

bool TableSink::scalar(const Field& field, uint64_t bits) {
    switch (field.baseCode()) {
        case kCodeBool:
            lua_pushboolean(L_, bits != 0);
            break;
        case kCodeEnum: {
            const std::string* name =
                field.enumType ? field.enumType->nameOf(static_cast<int32_t>(bits)) : nullptr;
            if (!name) {
                if (!field.repeated()) {
                    pushName(field);
                    lua_pushnil(L_);
                    lua_rawset(L_, target_);
                }
                return true;
            }
            lua_pushlstring(L_, name->data(), name->size());
            break;
        }
        case kCodeFixed64: {
            char buf[8];
            std::memcpy(buf, &bits, 8);
            lua_pushlstring(L_, buf, 8);
            break;
        }
        case kCodeFixed32:
            lua_pushlightuserdata(
                L_, reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(bits))));
            break;
        default:
            lua_pushnumber(L_, wireToDouble(field, bits));
    }
    store(field);
    return true;
}

bool TableSink::bytes(const Field& field, const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    if (field.isMessage()) {
        lua_pushvalue(L_, fn_);
        lua_pushlstring(L_, field.typeName.data(), field.typeName.size());
        lua_pushlstring(L_, text, size);
        lua_call(L_, 2, 1);
        if (arrayField_) arrayCount_ = static_cast<int>(lua_objlen(L_, -2));
    } else {
        lua_pushlstring(L_, text, size);
    }
    store(field);
    return true;
}

void TableSink::openArray(const Field& field) {
    if (arrayField_) lua_remove(L_, -2);
    pushName(field);
    lua_rawget(L_, target_);
    if (!lua_istable(L_, -1)) {
        lua_pop(L_, 1);
        lua_newtable(L_);
        pushName(field);
        lua_pushvalue(L_, -2);
        lua_rawset(L_, target_);
    }
    lua_insert(L_, -2);
    arrayField_ = &field;
    arrayCount_ = static_cast<int>(lua_objlen(L_, -2));
}

void TableSink::store(const Field& field) {
    if (field.repeated()) {
        if (arrayField_ != &field) openArray(field);
        lua_rawseti(L_, -2, ++arrayCount_);
        return;
    }
    pushName(field);
    lua_insert(L_, -2);
    lua_rawset(L_, target_);
}

void TableSink::finish() {
    if (arrayField_) lua_pop(L_, 1);
    arrayField_ = nullptr;
}

}  // namespace city::pbc
