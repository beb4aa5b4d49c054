/*
 * Exposes the sproto codec to Lua as a table of C functions. A script turns schema bytes into a
 * schema handle, looks up type handles in it and passes those to encode and decode, while pack and
 * unpack work on plain bytes. Handles are light userdata pointing at C++ objects, so Lua's
 * collector does not free them; schemas are handed to the registry. A Lua error may jump over C++
 * destructors, so heap-owning C++ objects are kept inside helpers that return before their caller
 * raises.
 */
#include "luamods/sproto/SprotoModule.h"

#include <cstdint>
#include <cstdio>
#include <string>

#include "luamods/sproto/OutBuffer.h"
#include "luamods/sproto/SchemaRegistry.h"
#include "luamods/sproto/SprotoDecoder.h"
#include "luamods/sproto/SprotoEncoder.h"
#include "luamods/sproto/SprotoSchema.h"
#include "luamods/sproto/ZeroPack.h"

namespace city::luamods::sproto {

namespace {

// Most messages fit here, so encode and pack allocate nothing but the result string.
constexpr size_t kLocalBuffer = 4096;
// Room for the header space encode reserves before it knows which fields are present.
constexpr size_t kEncodeSlack = size_t(1) << 20;

// The pointer borrows from the Lua argument, which has to stay on the stack while data is in use.
// For bytes at index 2, next is 3 after a string and 4 after a pointer and length.
struct Bytes {
    const uint8_t* data;
    size_t size;
    int next;  // index of the first argument after the bytes
};

// Accepts a string, or a pointer and a length.
Bytes checkBytes(lua_State* L, int index) {
    // Tests the exact type, because lua_isstring would also accept a number.
    if (lua_type(L, index) == LUA_TSTRING) {
        size_t size;
        const char* s = lua_tolstring(L, index, &size);
        return {reinterpret_cast<const uint8_t*>(s), size, index + 1};
    }
    if (!lua_isuserdata(L, index)) luaL_typerror(L, index, "string or userdata");
    lua_Integer size = luaL_checkinteger(L, index + 1);
    if (size < 0 || uint64_t(size) > SIZE_MAX / 16) luaL_argerror(L, index + 1, "invalid size");
    const void* p = lua_touserdata(L, index);
    // A null pointer passes only with size 0, where it stands for empty input.
    if (!p && size > 0) luaL_argerror(L, index, "null pointer");
    return {static_cast<const uint8_t*>(p), size_t(size), index + 2};
}

// Asks the registry about the raw pointer before the cast, so a handle it does not hold ends in an
// argument error and is not read as a schema here.
const SprotoSchema& checkSchema(lua_State* L, int index) {
    const void* handle = lua_touserdata(L, index);
    if (!SchemaRegistry::instance().isLive(handle)) luaL_argerror(L, index, "sproto expected");
    return *static_cast<const SprotoSchema*>(handle);
}

// Null for nil or a null handle; raises for a pointer that is not a type.
const SprotoType* toType(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return nullptr;
    const auto* type = static_cast<const SprotoType*>(lua_touserdata(L, index));
    // lua_touserdata also gives null for a number or a table, so without lua_isuserdata such an
    // argument would pass as the null type.
    if (!lua_isuserdata(L, index) || (type && type->magic != SprotoType::kMagic)) {
        luaL_argerror(L, index, "sproto type expected");
    }
    return type;
}

// A missing or nil slot means slot 0; the valid range is 0 to kSlots - 1.
int checkSlot(lua_State* L, int index) {
    lua_Integer slot = luaL_optinteger(L, index, 0);
    if (slot < 0 || slot >= SchemaRegistry::kSlots) {
        luaL_error(L, "Invalid global slot index %d", int(slot));
    }
    return int(slot);
}

// Keeps the owning pointer and any exception inside this frame: ownership moves to the registry,
// and a malformed schema or a throw both come back as null. An exception must not travel through
// Lua's C frames.
const SprotoSchema* parseAndAdopt(const uint8_t* data, size_t size) {
    try {
        auto schema = SprotoSchema::parse(data, size);
        return schema ? SchemaRegistry::instance().adopt(std::move(schema)) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

// Builds the text here so that the string is destroyed before dumpproto can raise; false means
// that building it threw.
bool printSchema(const SprotoSchema& schema) {
    try {
        std::string text = schema.describe();
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
        return true;
    } catch (...) {
        return false;
    }
}

int newproto(lua_State* L) {
    size_t size;
    const char* s = luaL_checklstring(L, 1, &size);
    const SprotoSchema* schema = parseAndAdopt(reinterpret_cast<const uint8_t*>(s), size);
    // Bad schema bytes raise nothing: the script gets no value and has to test for nil.
    if (!schema) return 0;
    lua_pushlightuserdata(L, const_cast<SprotoSchema*>(schema));
    return 1;
}

int deleteproto(lua_State* L) {
    if (!SchemaRegistry::instance().destroy(lua_touserdata(L, 1))) {
        luaL_argerror(L, 1, "sproto expected");
    }
    return 0;
}

int dumpproto(lua_State* L) {
    if (!printSchema(checkSchema(L, 1))) luaL_error(L, "not enough memory");
    return 0;
}

int querytype(lua_State* L) {
    const SprotoSchema& schema = checkSchema(L, 1);
    size_t len;
    const char* name = luaL_checklstring(L, 2, &len);
    // The handle points into the schema's own storage, so it can be used only while that schema
    // exists.
    const SprotoType* type = schema.findType({name, len});
    if (!type) return 0;
    lua_pushlightuserdata(L, const_cast<SprotoType*>(type));
    return 1;
}

int encode(lua_State* L) {
    const SprotoType* type = toType(L, 1);
    // The null type comes from nil or from the null handle that protocol returns for a reply
    // without a body. It encodes to an empty string and accepts no value.
    if (!type) {
        if (!lua_isnoneornil(L, 2)) luaL_argerror(L, 2, "nil expected for a null type");
        lua_pushliteral(L, "");
        return 1;
    }
    luaL_checktype(L, 2, LUA_TTABLE);
    // Dropping extra arguments makes the nil below land at index 3, the slot named to OutBuffer.
    lua_settop(L, 2);
    lua_pushnil(L);  // slot for the grown buffer
    uint8_t local[kLocalBuffer];
    OutBuffer out(L, 3, local, sizeof local, kMaxEncodedSize + kEncodeSlack);
    SprotoEncoder encoder(L, out);
    // luaL_error formats the message into a Lua string before it jumps, so the encoder's error
    // buffer may vanish with this frame.
    if (!encoder.encode(*type, 2)) return luaL_error(L, "%s", encoder.error());
    lua_pushlstring(L, out.chars(), out.size());
    return 1;
}

int decode(lua_State* L) {
    const SprotoType* type = toType(L, 1);
    if (!type) return 0;
    Bytes in = checkBytes(L, 2);
    int table = in.next;
    // A table after the bytes is filled in place. Otherwise the stack is cut back to the bytes,
    // which keeps the input string referenced, and a new table takes index in.next.
    if (!lua_istable(L, table)) {
        lua_settop(L, in.next - 1);
        lua_createtable(L, 0, int(type->fields.size()));
        table = lua_gettop(L);
    }
    SprotoDecoder decoder(L);
    size_t used = 0;
    if (!decoder.decode(*type, in.data, in.size, table, used)) {
        return luaL_error(L, "decode error");
    }
    lua_pushvalue(L, table);
    lua_pushinteger(L, lua_Integer(used));
    return 2;
}

// The local buffer must hold kLocalBuffer bytes. A larger request becomes a userdata left on the
// stack, so the collector frees it even if a later Lua call raises.
uint8_t* scratch(lua_State* L, uint8_t* local, size_t size) {
    return size <= kLocalBuffer ? local : static_cast<uint8_t*>(lua_newuserdata(L, size));
}

int pack(lua_State* L) {
    Bytes in = checkBytes(L, 1);
    uint8_t local[kLocalBuffer];
    // Space is reserved for the bound first, since the packed length is known only after packing;
    // n then cuts the result to size.
    uint8_t* out = scratch(L, local, zeropack::packBound(in.size));
    size_t n = zeropack::pack(in.data, in.size, out);
    lua_pushlstring(L, reinterpret_cast<const char*>(out), n);
    return 1;
}

int unpack(lua_State* L) {
    Bytes in = checkBytes(L, 1);
    // A first pass yields the exact output size or rejects the stream, so nothing is allocated or
    // written for bad input.
    auto size = zeropack::unpackedSize(in.data, in.size);
    if (!size) return luaL_error(L, "Invalid unpack stream");
    uint8_t local[kLocalBuffer];
    uint8_t* out = scratch(L, local, *size);
    zeropack::unpack(in.data, in.size, out);
    lua_pushlstring(L, reinterpret_cast<const char*>(out), *size);
    return 1;
}

void pushTypeOrNil(lua_State* L, const SprotoType* type) {
    if (type) {
        lua_pushlightuserdata(L, const_cast<SprotoType*>(type));
    } else {
        lua_pushnil(L);
    }
}

// Looks up by tag or by name and returns the other one, followed by request and response. An
// unknown protocol returns nothing. A numeric string such as "7" counts as a name, because only a
// real number selects the tag lookup.
int protocol(lua_State* L) {
    const SprotoSchema& schema = checkSchema(L, 1);
    const SprotoProtocol* p = nullptr;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        lua_Number tag = lua_tonumber(L, 2);
        // The range is tested before the cast, as converting an out-of-range double to int is
        // undefined. The round trip rejects fractions: 2.5 becomes 2, which differs, so nothing is
        // found. NaN fails the first comparison.
        if (tag >= 0 && tag <= INT32_MAX && tag == lua_Number(int(tag))) {
            p = schema.findProtocol(int(tag));
        }
        if (!p) return 0;
        lua_pushlstring(L, p->name.data(), p->name.size());
    } else {
        size_t len;
        const char* name = luaL_checklstring(L, 2, &len);
        p = schema.findProtocol(std::string_view(name, len));
        if (!p) return 0;
        lua_pushinteger(L, p->tag);
    }
    pushTypeOrNil(L, p->request);
    // Scripts can tell three cases apart: a type handle, a null handle that encode and decode
    // accept as the null type, and nil for no declared response. A response type wins over
    // confirm.
    if (p->response) {
        pushTypeOrNil(L, p->response);
    } else if (p->confirm) {
        lua_pushlightuserdata(L, nullptr);  // "response nil": a reply with no body
    } else {
        lua_pushnil(L);
    }
    return 3;
}

int saveproto(lua_State* L) {
    const SprotoSchema& schema = checkSchema(L, 1);
    SchemaRegistry::instance().save(checkSlot(L, 2), &schema);
    return 0;
}

int loadproto(lua_State* L) {
    int slot = checkSlot(L, 1);
    const SprotoSchema* schema = SchemaRegistry::instance().load(slot);
    if (!schema) return luaL_error(L, "nil sproto at slot %d", slot);
    lua_pushlightuserdata(L, const_cast<SprotoSchema*>(schema));
    return 1;
}

void pushScalarDefault(lua_State* L, const SprotoField& f) {
    switch (f.kind) {
        case FieldKind::Integer:
            lua_pushnumber(L, 0);
            break;
        case FieldKind::Double:
            lua_pushnumber(L, 0.0);
            break;
        case FieldKind::Boolean:
            lua_pushboolean(L, 0);
            break;
        case FieldKind::String:
            lua_pushliteral(L, "");
            break;
        case FieldKind::Struct:
            lua_pushlstring(L, f.type->name.data(), f.type->name.size());
            break;
    }
}

// Leaves exactly one value on the stack. Containers become marker tables: an integer array gives
// {__array = 0}, a struct gives {__type = its type name}, and an array of structs gives {__array =
// that type name}.
void pushFieldDefault(lua_State* L, const SprotoField& f) {
    if (f.array) {
        lua_createtable(L, 0, 1);
        pushScalarDefault(L, f);
        lua_setfield(L, -2, "__array");
    } else if (f.kind == FieldKind::Struct) {
        lua_createtable(L, 0, 1);
        pushScalarDefault(L, f);
        lua_setfield(L, -2, "__type");
    } else {
        pushScalarDefault(L, f);
    }
}

int defaults(lua_State* L) {
    const SprotoType* type = toType(L, 1);
    // Unlike encode and decode, this needs a real type, so nil and the null handle raise.
    if (!type) luaL_argerror(L, 1, "sproto type expected");
    lua_createtable(L, 0, int(type->fields.size()));
    for (const SprotoField& f : type->fields) {
        lua_pushlstring(L, f.name.data(), f.name.size());
        pushFieldDefault(L, f);
        lua_rawset(L, -3);
    }
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"newproto", newproto},   {"deleteproto", deleteproto}, {"dumpproto", dumpproto},
    {"querytype", querytype}, {"encode", encode},           {"decode", decode},
    {"pack", pack},           {"unpack", unpack},           {"protocol", protocol},
    {"saveproto", saveproto}, {"loadproto", loadproto},     {"default", defaults},
    {nullptr, nullptr},
};

}  // namespace

}  // namespace city::luamods::sproto

extern "C" int luaopen_sproto_core(lua_State* L) {
    // The sentinel entry is not counted, so the table is presized for the 12 functions.
    lua_createtable(L, 0, int(sizeof city::luamods::sproto::kFunctions / sizeof(luaL_Reg)) - 1);
    // With a null library name, luaL_register fills the table on top of the stack.
    luaL_register(L, nullptr, city::luamods::sproto::kFunctions);
    return 1;
}
