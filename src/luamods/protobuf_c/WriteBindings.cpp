/*
 * Lua functions for building a message and serializing it through raw handles. A script creates a
 * root message from a schema, sets fields by key, obtains sub-messages to fill in the same way,
 * reads the encoded bytes and finally deletes the root. Setters take the handle, the key and the
 * value as arguments 1 to 3.
 */
#include <cstring>
#include <memory>

#include "luamods/protobuf_c/Guarded.h"
#include "luamods/protobuf_c/LuaSupport.h"
#include "luamods/protobuf_c/Numbers.h"
#include "luamods/protobuf_c/Schema.h"
#include "luamods/protobuf_c/WriteMessage.h"

namespace city::luamods::pbc {

namespace {

WriteMessage* checkMessage(lua_State* L) {
    return check<WriteMessage>(L, 1, HandleKind::WriteMessage);
}

// Writes to unknown keys are dropped: the script side checks keys first.
const Field* fieldArg(lua_State* L, WriteMessage* m) {
    return findField(L, m->type(), 2);
}

int wmessageNew(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    const MessageType* type = env->message(checkText(L, 2));
    if (!type) {
        // An unknown type name gives a null light userdata, not nil. Lua treats it as true, so
        // scripts have to compare it explicitly.
        lua_pushlightuserdata(L, nullptr);
        return 1;
    }
    auto message = std::make_unique<WriteMessage>(*type);
    message->setRoot();
    // release() gives up C++ ownership here; wmessageDelete takes it back.
    pushHandle(L, message.release());
    return 1;
}

int wmessageDelete(lua_State* L) {
    WriteMessage* m = checkMessage(L);
    // A message that is not deletable is left untouched. Otherwise the handle is dead after this
    // call and must not be used again.
    if (m->deletable()) std::unique_ptr<WriteMessage>(m).reset();
    return 0;
}

int wmessageInteger(lua_State* L) {
    WriteMessage* m = checkMessage(L);
    const Field* field = fieldArg(L, m);
    // The value is checked before the field is tested, so a wrong argument type raises an error
    // even for an unknown key.
    lua_Number v = luaL_checknumber(L, 3);
    if (field) m->integer(*field, doubleToInt64(v));
    return 0;
}

int wmessageReal(lua_State* L) {
    WriteMessage* m = checkMessage(L);
    const Field* field = fieldArg(L, m);
    lua_Number v = luaL_checknumber(L, 3);
    if (field) m->real(*field, v);
    return 0;
}

int wmessageString(lua_State* L) {
    WriteMessage* m = checkMessage(L);
    const Field* field = fieldArg(L, m);
    std::string_view v = checkText(L, 3);
    // Unlike the numeric setters, this one raises an error for an unknown key as well as for a
    // value the message refuses.
    if (!field || !m->string(*field, v)) return luaL_error(L, "Write string error : %s", v.data());
    return 0;
}

int wmessageMessage(lua_State* L) {
    WriteMessage* m = checkMessage(L);
    const Field* field = fieldArg(L, m);
    // An unknown key yields a null light userdata, as in wmessageNew.
    WriteMessage* child = field ? m->message(*field) : nullptr;
    lua_pushlightuserdata(L, child);
    return 1;
}

// Reads an integer carried in the pointer value of a light userdata; any other Lua type raises an
// error.
uint64_t pointerBits(lua_State* L, int idx) {
    luaL_checktype(L, idx, LUA_TLIGHTUSERDATA);
    return reinterpret_cast<uintptr_t>(lua_touserdata(L, idx));
}

int wmessageInt32(lua_State* L) {
    WriteMessage* m = checkMessage(L);
    const Field* field = fieldArg(L, m);
    auto low = static_cast<uint32_t>(pointerBits(L, 3));
    // The low 32 bits are read as signed, so 0xFFFFFFFF is passed on as -1.
    if (field) m->integer(*field, static_cast<int32_t>(low));
    return 0;
}

int wmessageInt64(lua_State* L) {
    WriteMessage* m = checkMessage(L);
    const Field* field = fieldArg(L, m);
    int64_t v;
    // Accepts two forms: the integer inside a light userdata, or a string of its eight bytes in
    // host order. On a little-endian host, 01 followed by seven zero bytes is 1.
    if (lua_type(L, 3) == LUA_TLIGHTUSERDATA) {
        v = static_cast<int64_t>(pointerBits(L, 3));
    } else {
        std::string_view bytes = checkText(L, 3);
        if (bytes.size() != 8) return luaL_error(L, "Need an 8 length string for int64");
        std::memcpy(&v, bytes.data(), 8);
    }
    if (field) m->integer(*field, v);
    return 0;
}

int wmessageUint52(lua_State* L) {
    WriteMessage* m = checkMessage(L);
    const Field* field = fieldArg(L, m);
    lua_Number v = luaL_checknumber(L, 3);
    // Converting a negative double to an unsigned integer is undefined in C++, so it is refused
    // first.
    if (v < 0) return luaL_error(L, "negative number : %f passed to unsigned field", v);
    // The literal rounds to 2^64 as a double, so the test catches values too large for uint64_t
    // and clamps them. The later cast to int64_t keeps the bits: 2^63 arrives as the most negative
    // value.
    uint64_t u = v >= 18446744073709551615.0 ? UINT64_MAX : static_cast<uint64_t>(v);
    if (field) m->integer(*field, static_cast<int64_t>(u));
    return 0;
}

int wmessageBuffer(lua_State* L) {
    const std::string& out = checkMessage(L)->serialize();
    // Passes a pointer into the serialized string without copying, so it is usable only while that
    // string exists unchanged. The size must go with it, as the data may contain zero bytes.
    lua_pushlightuserdata(L, const_cast<char*>(out.data()));
    lua_pushinteger(L, static_cast<lua_Integer>(out.size()));
    return 2;
}

int wmessageBufferString(lua_State* L) {
    const std::string& out = checkMessage(L)->serialize();
    // Lua makes its own copy, so this result stays valid after the message changes or is deleted.
    lua_pushlstring(L, out.data(), out.size());
    return 1;
}

// The null pair at the end marks where Lua stops reading the list, so new entries belong above it.
const luaL_Reg kFunctions[] = {
    {"_wmessage_new", guarded<wmessageNew>},
    {"_wmessage_delete", guarded<wmessageDelete>},
    {"_wmessage_integer", guarded<wmessageInteger>},
    {"_wmessage_real", guarded<wmessageReal>},
    {"_wmessage_string", guarded<wmessageString>},
    {"_wmessage_message", guarded<wmessageMessage>},
    {"_wmessage_int32", guarded<wmessageInt32>},
    {"_wmessage_int64", guarded<wmessageInt64>},
    // A 52-bit integer is a Lua number like any other integer.
    {"_wmessage_int52", guarded<wmessageInteger>},
    {"_wmessage_uint52", guarded<wmessageUint52>},
    {"_wmessage_buffer", guarded<wmessageBuffer>},
    {"_wmessage_buffer_string", guarded<wmessageBufferString>},
    {nullptr, nullptr},
};

}  // namespace

// The table has static storage, so the returned pointer stays valid for the whole run.
const luaL_Reg* writeFunctions() {
    return kFunctions;
}

}  // namespace city::luamods::pbc
