/*
 * Lets Lua parse a message and read its fields one at a time through handles. Parsing starts from
 * a schema and a type name; the accessors then take a message, a field key and an optional
 * zero-based index. The numeric ones share one lookup that yields wire bits, or the default's bits
 * when the value is absent, and differ only in the Lua form they push. An unsuitable field usually
 * gives no result instead of an error. Only the parsed root passes its ownership to the handle,
 * while sub-messages are lent out.
 */
#include <cstring>
#include <memory>
#include <string>

#include "luamods/protobuf_c/EnumType.h"
#include "luamods/protobuf_c/Guarded.h"
#include "luamods/protobuf_c/LuaSupport.h"
#include "luamods/protobuf_c/Numbers.h"
#include "luamods/protobuf_c/ReadMessage.h"
#include "luamods/protobuf_c/Schema.h"

namespace city::luamods::pbc {

namespace {

ReadMessage* checkMessage(lua_State* L) {
    return check<ReadMessage>(L, 1, HandleKind::ReadMessage);
}

// A missing index means the first value. Negative ones all become SIZE_MAX, a position no real
// list reaches, so they cannot alias a valid element.
size_t checkIndex(lua_State* L, int idx) {
    lua_Integer i = luaL_optinteger(L, idx, 0);
    return i < 0 ? SIZE_MAX : static_cast<size_t>(i);
}

// Arguments (m, k, i): the field and the wire bits of its i-th value, the
// field's default when absent. False for an unknown field or a text field.
bool scalarArg(lua_State* L, const Field*& field, uint64_t& bits) {
    ReadMessage* m = checkMessage(L);
    field = findField(L, m->type(), 2);
    if (!field || field->isBytesLike()) return false;
    const ReadMessage::Entry* e = m->entry(*field, checkIndex(L, 3));
    bits = e ? e->bits : defaultBits(*field);
    return true;
}

// Fails like patternNew, with no return value and the reason on the schema, so a script checks the
// result and then asks the schema.
int rmessageNew(lua_State* L) {
    auto* env = check<Schema>(L, 1, HandleKind::Schema);
    std::string_view typeName = checkText(L, 2);
    std::string_view data = checkData(L, 3);
    const MessageType* type = env->message(typeName);
    if (!type) {
        env->setError("unknown type " + std::string(typeName));
        return 0;
    }
    std::string error;
    auto message = ReadMessage::parse(*type, data, error);
    if (!message) {
        env->setError(std::move(error));
        return 0;
    }
    message->setRoot();
    pushHandle(L, message.release());
    return 1;
}

int rmessageDelete(lua_State* L) {
    ReadMessage* m = checkMessage(L);
    // The handle decides through deletable() whether this call may free the object; otherwise the
    // call does nothing.
    if (m->deletable()) std::unique_ptr<ReadMessage>(m).reset();
    return 0;
}

int rmessageInteger(lua_State* L) {
    const Field* field;
    uint64_t bits;
    if (!scalarArg(L, field, bits)) return 0;
    // Keeps the low 32 bits as a signed number, so a uint32 value of 4294967295 arrives as -1.
    lua_pushinteger(L, static_cast<int32_t>(wireToInt64(*field, bits)));
    return 1;
}

int rmessageInt32(lua_State* L) {
    const Field* field;
    uint64_t bits;
    if (!scalarArg(L, field, bits)) return 0;
    // Carries the low 32 bits as a pointer value without a sign: -1 becomes 0xFFFFFFFF, with the
    // upper half zero on 64-bit platforms.
    auto low = static_cast<uint32_t>(wireToInt64(*field, bits));
    lua_pushlightuserdata(L, reinterpret_cast<void*>(static_cast<uintptr_t>(low)));
    return 1;
}

int rmessageInt64(lua_State* L) {
    const Field* field;
    uint64_t bits;
    if (!scalarArg(L, field, bits)) return 0;
    int64_t v = wireToInt64(*field, bits);
    // All 64 bits travel as an 8-byte string in host byte order, the same form pattern code 'x'
    // accepts, so nothing is lost to rounding.
    char buf[8];
    std::memcpy(buf, &v, 8);
    lua_pushlstring(L, buf, 8);
    return 1;
}

int rmessageInt52(lua_State* L) {
    const Field* field;
    uint64_t bits;
    if (!scalarArg(L, field, bits)) return 0;
    // A double holds integers exactly up to 2^53; beyond that neighbours merge, so 2^53 + 1
    // arrives as 2^53.
    lua_pushnumber(L, static_cast<double>(wireToInt64(*field, bits)));
    return 1;
}

int rmessageUint52(lua_State* L) {
    const Field* field;
    uint64_t bits;
    if (!scalarArg(L, field, bits)) return 0;
    // Negative values wrap as well: an int32 of -1 is pushed as about 1.8e19.
    lua_pushnumber(L, static_cast<double>(static_cast<uint64_t>(wireToInt64(*field, bits))));
    return 1;
}

int rmessageReal(lua_State* L) {
    const Field* field;
    uint64_t bits;
    if (!scalarArg(L, field, bits)) return 0;
    lua_pushnumber(L, wireToDouble(*field, bits));
    return 1;
}

int rmessageString(lua_State* L) {
    ReadMessage* m = checkMessage(L);
    const Field* field = findField(L, m->type(), 2);
    if (!field) return 0;
    const ReadMessage::Entry* e = m->entry(*field, checkIndex(L, 3));
    if (field->type == FieldType::Enum) {
        // An enum is not zigzag coded, so its low 32 bits are the id itself, and the declared
        // default can be used without conversion. An id without a name returns nothing.
        auto id = static_cast<int32_t>(e ? e->bits : field->defaultInt);
        const std::string* name = field->enumType ? field->enumType->nameOf(id) : nullptr;
        if (!name) return 0;
        lua_pushlstring(L, name->data(), name->size());
        return 1;
    }
    // Sub-messages are refused here although they are bytes-like too; they are reached through
    // rmessageMessage.
    if (field->type != FieldType::String && field->type != FieldType::Bytes) return 0;
    std::string_view text = e ? m->bytes(*e) : std::string_view(field->defaultBytes);
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

int rmessageMessage(lua_State* L) {
    ReadMessage* m = checkMessage(L);
    const Field* field = findField(L, m->type(), 2);
    ReadMessage* child = field ? m->child(*field, checkIndex(L, 3)) : nullptr;
    if (!child) return 0;
    // The child is pushed without setRoot() and without a transfer of ownership, unlike the root
    // in rmessageNew.
    pushHandle(L, child);
    return 1;
}

int rmessageSize(lua_State* L) {
    ReadMessage* m = checkMessage(L);
    const Field* field = findField(L, m->type(), 2);
    // An unknown field counts as 0, the same as a known field without values, so a loop over the
    // size simply does not run.
    lua_pushinteger(L, field ? static_cast<lua_Integer>(m->size(*field)) : 0);
    return 1;
}

const luaL_Reg kFunctions[] = {
    {"_rmessage_new", guarded<rmessageNew>},
    {"_rmessage_delete", guarded<rmessageDelete>},
    {"_rmessage_integer", guarded<rmessageInteger>},
    {"_rmessage_int32", guarded<rmessageInt32>},
    {"_rmessage_int64", guarded<rmessageInt64>},
    {"_rmessage_int52", guarded<rmessageInt52>},
    {"_rmessage_uint52", guarded<rmessageUint52>},
    {"_rmessage_real", guarded<rmessageReal>},
    {"_rmessage_string", guarded<rmessageString>},
    {"_rmessage_message", guarded<rmessageMessage>},
    {"_rmessage_size", guarded<rmessageSize>},
    {nullptr, nullptr},
};

}  // namespace

const luaL_Reg* readFunctions() {
    return kFunctions;
}

}  // namespace city::luamods::pbc
