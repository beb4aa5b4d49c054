/*
 * Implements the functions scripts call on the module table: loading schemas, encoding and
 * decoding messages, listing types and fields, and setting hooks, defaults and options. Functions
 * that take a type name look it up in the module state shared through upvalue 1, so a schema must
 * be loaded before its types can be used. The codec work is done by C++ objects inside try blocks.
 * Failures are carried out as text and raised once those objects are destroyed, because a Lua
 * error may jump over destructors.
 */
#include "luamods/pb/LuaApi.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "luamods/pb/Decoder.h"
#include "luamods/pb/DefaultValues.h"
#include "luamods/pb/DescriptorLoader.h"
#include "luamods/pb/Encoder.h"
#include "luamods/pb/Hex.h"
#include "luamods/pb/ModuleState.h"

namespace city::luamods::pb {

namespace {

// Names may hold NULs, so they are read with their length.
std::string_view checkView(lua_State* L, int arg) {
    size_t length = 0;
    const char* text = luaL_checklstring(L, arg, &length);
    return {text, length};
}

ModuleState& stateOf(lua_State* L) {
    return *static_cast<ModuleState*>(lua_touserdata(L, lua_upvalueindex(1)));
}

// Accepts names with or without the leading dot: "a.B" is looked up as the four bytes ".a.B".
// Returns null for an unknown name or for an argument that is neither a string nor a number.
Type* findType(lua_State* L, ModuleState& state, int arg) {
    size_t length = 0;
    const char* name = lua_tolstring(L, arg, &length);
    if (name == nullptr) return nullptr;
    if (length > 0 && name[0] == '.') return state.db().find({name, length});
    // The leading dot is added on the stack: this runs on every encode and decode.
    char full[256];
    // A 255-byte name plus its dot exactly fills the buffer; from 256 bytes on, the allocating
    // path is taken. No terminator is needed, since the view carries its length.
    if (length + 1 > sizeof full) return state.db().find(TypeDatabase::fullName({name, length}));
    full[0] = '.';
    std::memcpy(full + 1, name, length);
    return state.db().find({full, length + 1});
}

Type* checkType(lua_State* L, ModuleState& state, int arg) {
    // Raises first for an argument that is no string, so a null from findType below can only mean
    // an unknown type.
    luaL_checkstring(L, arg);
    Type* type = findType(L, state, arg);
    if (type == nullptr)
        luaL_argerror(L, arg,
                      lua_pushfstring(L, "type '%s' does not exists", lua_tostring(L, arg)));
    return type;
}

// Raises `failure`: a hook's error as it is, others as an argument error. The text moves onto
// the Lua stack first, since raising never returns to free it.
int raise(lua_State* L, int arg, std::string& failure, bool fromHook) {
    lua_pushlstring(L, failure.data(), failure.size());
    failure = std::string();
    if (fromHook) return lua_error(L);
    // luaL_argerror wraps the text in its "bad argument" message, which is why a hook's own error
    // takes the other path.
    return luaL_argerror(L, arg, lua_tostring(L, -1));
}

// Encodes the table at `value`; pushes the bytes, or raises.
int encodeValue(lua_State* L, ModuleState& state, const Type& type, int value,
                bool schemaOrder = false) {
    bool ok = false;
    bool fromHook = false;
    std::string failure;
    try {
        auto buffer = state.takeBuffer();
        {
            // While this scope lives, a hook that calls clear makes clearAll see busy above zero.
            // The inner block ends the scope and the encoder before the result is pushed.
            ModuleState::BusyScope busy(state);
            Encoder encoder(L, state, *buffer);
            ok = encoder.encode(type, value, schemaOrder);
            if (!ok) failure = encoder.error();
            fromHook = encoder.hookFailed();
        }
        // The bytes are copied into a Lua string before giveBuffer takes the buffer back, as it
        // may free it.
        if (ok) lua_pushlstring(L, buffer->view().data(), buffer->view().size());
        state.giveBuffer(std::move(buffer));
    } catch (const std::exception& e) {
        // Out of memory, or more bytes than the wire format can frame.
        ok = false;
        failure = e.what();
    }
    if (!ok) return raise(L, 2, failure, fromHook);
    return 1;
}

// Decodes the string at arg 2 (none: an empty message) into the table at arg 3
// (none: a new table); pushes the result, or raises.
int decodeValue(lua_State* L, ModuleState& state, const Type& type) {
    size_t size = 0;
    const char* data = "";
    if (!lua_isnoneornil(L, 2)) data = luaL_checklstring(L, 2, &size);
    if (size > INT_MAX) return luaL_argerror(L, 2, "data too large");
    // Pads missing arguments with nil and drops extra ones, so index 3 exists whatever the caller
    // passed.
    lua_settop(L, 3);
    bool userTable = lua_istable(L, 3);
    if (!userTable) {
        if (!lua_isnil(L, 3)) luaL_typerror(L, 3, "table");
        // The field count is only a size hint that spares the table from growing while it is
        // filled.
        lua_createtable(L, 0, static_cast<int>(type.fields.size()));
        lua_replace(L, 3);
    }
    bool ok = false;
    bool fromHook = false;
    std::string failure;
    try {
        ModuleState::BusyScope busy(state);
        Decoder decoder(L, state, data, size);
        ok = decoder.decode(type, 3, userTable);
        if (!ok) failure = decoder.error();
        fromHook = decoder.hookFailed();
    } catch (const std::exception& e) {
        ok = false;
        failure = e.what();
    }
    // The decoder and the busy scope ended with the try block, so raising here does not skip their
    // destructors.
    if (!ok) return raise(L, 2, failure, fromHook);
    return 1;
}

const char* kindName(TypeKind kind) {
    switch (kind) {
        case TypeKind::Enum:
            return "enum";
        case TypeKind::Map:
            return "map";
        case TypeKind::Message:
            break;
    }
    return "message";
}

// Pushes the results shared by type and typesNext. The full name comes first because a Lua for
// loop hands the first value back to the iterator as its position.
int pushTypeInfo(lua_State* L, const Type& type) {
    lua_pushlstring(L, type.name.data(), type.name.size());
    lua_pushlstring(L, type.basename.data(), type.basename.size());
    lua_pushstring(L, kindName(type.kind()));
    return 3;
}

// Pushes name, number, type, default and label, plus the oneof's name and index for a member of a
// oneof. The name must stay first: fieldsNext gets it back as its position in the loop.
int pushFieldInfo(lua_State* L, ModuleState& state, const Field& field) {
    lua_pushlstring(L, field.name.data(), field.name.size());
    lua_pushnumber(L, field.number);
    // Message and enum fields report the name of their subtype; scalars, and fields whose subtype
    // is not set, report the built-in type name.
    bool named = field.subtype != nullptr && (field.isMessage() || field.type == FieldType::Enum);
    if (named)
        lua_pushlstring(L, field.subtype->name.data(), field.subtype->name.size());
    else
        lua_pushstring(L, fieldTypeName(field.type));
    if (field.hasDefault)
        lua_pushlstring(L, field.defaultValue.data(), field.defaultValue.size());
    else
        lua_pushnil(L);
    // Packed is tested first, so a field that is both packed and repeated reports "packed".
    lua_pushstring(L, field.packed ? "packed" : field.repeated ? "repeated" : "optional");
    const Type* owner = field.owner();
    // A negative index means no oneof; one past the end of the owner's list is treated the same
    // way, which keeps the array read below in range.
    if (field.oneofIndex < 0 || owner == nullptr ||
        static_cast<size_t>(field.oneofIndex) >= owner->oneofs.size())
        return 5;
    // Through the name table: a name read from a descriptor may hold a NUL.
    state.names().push(L);
    lua_rawgeti(L, -1, owner->oneofs[field.oneofIndex].slot);
    // Drops the name table from beneath the string just read, leaving only the result.
    lua_remove(L, -2);
    lua_pushnumber(L, field.oneofIndex);
    return 7;
}

// A Lua number is taken as a field number and anything else as a name, so the string "3" is looked
// up by name.
const Field* findField(lua_State* L, const Type& type, int arg) {
    if (lua_type(L, arg) == LUA_TNUMBER)
        return type.fieldByNumber(static_cast<uint32_t>(lua_tonumber(L, arg)));
    size_t length = 0;
    const char* name = lua_tolstring(L, arg, &length);
    return name == nullptr ? nullptr : type.fieldByName({name, length});
}

bool loadBytes(lua_State* L, ModuleState& state, const char* data, size_t size, size_t& stop) {
    // Loading interns names through the stored Lua state, so it must first point at the calling
    // thread, which may be a coroutine.
    state.names().use(L);
    bool ok = false;
    try {
        DescriptorLoader loader(state.db());
        ok = loader.load(data, size, stop);
    } catch (const std::exception&) {
        ok = false;  // out of memory: report the set as unreadable from its start
        stop = 0;
    }
    // Types may have changed: defaults tables built from them are built again on use.
    if (ok) {
        for (const auto& [name, type] : state.db().types()) {
            // Tables a script set through defaults survive a later load; only generated ones are
            // dropped.
            if (type->customDefaults) continue;
            lua_pushnil(L);
            state.setSlot(L, TypeSlot::Defaults, type);
        }
    }
    return ok;
}

// Positions are counted from 1 as in Lua: a 10-byte set that loads gives true and 11, while a
// failure at offset 4 gives false and 5.
int pushLoadResult(lua_State* L, bool ok, size_t size, size_t stop) {
    lua_pushboolean(L, ok);
    lua_pushnumber(L, static_cast<lua_Number>((ok ? size : stop) + 1));
    return 2;
}

// Reads the slot when called with the type alone. With a second argument it stores that value, or
// removes the entry for nil, and returns what was in use before.
int getOrSetSlot(lua_State* L, TypeSlot slot) {
    ModuleState& state = stateOf(L);
    Type* type = checkType(L, state, 1);
    if (lua_gettop(L) < 2) {
        state.pushSlot(L, slot, type);
        return 1;
    }
    bool defaults = slot == TypeSlot::Defaults;
    luaL_argcheck(L, lua_isnil(L, 2) || (defaults ? lua_istable(L, 2) : lua_isfunction(L, 2)), 2,
                  defaults ? "table expected" : "function expected");
    lua_settop(L, 2);
    if (defaults)
        DefaultValues(L, state).pushTable(*type);  // the table in use, built if need be
    else
        state.pushSlot(L, slot, type);
    // setSlot pops what it stores, so it gets a copy; the previous value is then on top again,
    // ready to be returned.
    lua_pushvalue(L, 2);
    state.setSlot(L, slot, type);
    // This mark keeps loadBytes from discarding the script's table; passing nil lifts it.
    if (defaults) type->customDefaults = !lua_isnil(L, 2);
    return 1;
}

}  // namespace

// The table index must be absolute, because the closure pushed before lua_setfield would shift a
// relative one.
void LuaApi::registerAll(lua_State* L, int table) {
    static const luaL_Reg functions[] = {
        {"load", load},         {"loadfile", loadfile}, {"encode", encode},
        {"decode", decode},     {"pack", pack},         {"unpack", unpack},
        {"clear", clear},       {"type", type},         {"types", types},
        {"field", field},       {"fields", fields},     {"enum", enumValue},
        {"defaults", defaults}, {"hook", hook},         {"encode_hook", encodeHook},
        {"option", option},     {"tohex", tohex},       {"fromhex", fromhex},
    };
    ModuleState& state = ModuleState::of(L);
    for (const luaL_Reg& function : functions) {
        // stateOf reads this pointer back. The registry keeps the state's userdata alive, so the
        // closures need not own it.
        lua_pushlightuserdata(L, &state);
        lua_pushcclosure(L, function.func, 1);
        lua_setfield(L, table, function.name);
    }
}

int LuaApi::load(lua_State* L) {
    size_t size = 0;
    const char* data = luaL_checklstring(L, 1, &size);
    size_t stop = 0;
    bool ok = loadBytes(L, stateOf(L), data, size, stop);
    return pushLoadResult(L, ok, size, stop);
}

// Returns the same two results as load once the file is read. If it cannot be read, returns nil, a
// message and the error number instead of raising.
int LuaApi::loadfile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    std::string bytes;
    int error = 0;
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    // Only a regular file: a folder would read as an empty schema, a pipe without end.
    if (std::filesystem::is_directory(status)) {
        error = EISDIR;
    } else if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        // A path that does not exist skips this branch and fails at the open below.
        error = EINVAL;
    } else {
        std::ifstream file(path, std::ios::binary);
        if (file) {
            std::ostringstream content;
            content << file.rdbuf();
            bytes = content.str();
        } else {
            // C++ does not require a failed stream open to set errno, so zero is reported as
            // ENOENT.
            error = errno != 0 ? errno : ENOENT;
        }
    }
    if (error != 0) {
        lua_pushnil(L);
        lua_pushfstring(L, "%s: %s", path, std::strerror(error));
        lua_pushinteger(L, error);
        return 3;
    }
    size_t stop = 0;
    bool ok = loadBytes(L, stateOf(L), bytes.data(), bytes.size(), stop);
    return pushLoadResult(L, ok, bytes.size(), stop);
}

int LuaApi::encode(lua_State* L) {
    ModuleState& state = stateOf(L);
    const Type* type = checkType(L, state, 1);
    luaL_argcheck(L, lua_isnoneornil(L, 3), 3, "buffers are not supported");
    lua_settop(L, 2);
    return encodeValue(L, state, *type, 2);
}

int LuaApi::decode(lua_State* L) {
    ModuleState& state = stateOf(L);
    const Type* type = checkType(L, state, 1);
    return decodeValue(L, state, *type);
}

// Encodes positional values: argument i + 2 becomes the field at index i. With fields a and b, the
// values 5 and "x" build {a = 5, b = "x"}. Values beyond the last field are ignored, and a nil
// leaves its field unset.
int LuaApi::pack(lua_State* L) {
    ModuleState& state = stateOf(L);
    const Type* type = checkType(L, state, 1);
    int count = lua_gettop(L) - 1;
    lua_createtable(L, 0, count);
    int table = lua_gettop(L);
    for (int i = 0; i < count && static_cast<size_t>(i) < type->fields.size(); ++i) {
        const Field& f = *type->fields[i];
        lua_pushlstring(L, f.name.data(), f.name.size());
        lua_pushvalue(L, i + 2);
        lua_rawset(L, table);
    }
    // Moves the built table to index 2, where encodeValue is told to find the message.
    lua_replace(L, 2);
    lua_settop(L, 2);
    return encodeValue(L, state, *type, 2, true);
}

// Decodes a message and returns its fields as separate values, in the order of the type's field
// list.
int LuaApi::unpack(lua_State* L) {
    ModuleState& state = stateOf(L);
    const Type* type = checkType(L, state, 1);
    // decodeValue would take a missing string as an empty message, so it is required here. Cutting
    // the stack to two then makes the decoder fill a new table.
    luaL_checkstring(L, 2);
    lua_settop(L, 2);
    decodeValue(L, state, *type);
    int table = lua_gettop(L);
    size_t count = type->fields.size();
    // Lua guarantees a C function only a small number of free stack slots, and one value per field
    // is pushed below.
    luaL_checkstack(L, static_cast<int>(count) + 4, "too many fields to unpack");
    if (!lua_istable(L, table)) return 1;  // a hook replaced the message
    for (size_t i = 0; i < count; ++i) {
        const Field& f = *type->fields[i];
        lua_pushlstring(L, f.name.data(), f.name.size());
        // Replaces the name with its value, so each round leaves one result. The raw read bypasses
        // metatables, and an absent field gives nil.
        lua_rawget(L, table);
    }
    return static_cast<int>(count);
}

// Without arguments clears everything, with a type removes that type, and with a type and a field
// removes just the field. Unknown types and fields are ignored.
int LuaApi::clear(lua_State* L) {
    ModuleState& state = stateOf(L);
    if (lua_isnoneornil(L, 1)) {
        state.clearAll(L);
        return 0;
    }
    luaL_checkstring(L, 1);
    Type* type = findType(L, state, 1);
    if (type == nullptr) return 0;
    if (lua_isnoneornil(L, 2)) {
        // The slots are keyed by the type's address, so they are emptied before the type is
        // removed. setSlot also resets the hook flags.
        for (TypeSlot slot : {TypeSlot::Hook, TypeSlot::EncodeHook, TypeSlot::Defaults}) {
            lua_pushnil(L);
            state.setSlot(L, slot, type);
        }
        type->customDefaults = false;
        state.db().removeType(*type);
        return 0;
    }
    if (const Field* f = findField(L, *type, 2)) {
        type->removeField(f);
        // A defaults table built earlier may still hold the removed field, so it is dropped.
        lua_pushnil(L);
        state.setSlot(L, TypeSlot::Defaults, type);
    }
    return 0;
}

int LuaApi::type(lua_State* L) {
    luaL_checkstring(L, 1);
    const Type* type = findType(L, stateOf(L), 1);
    return type == nullptr ? 0 : pushTypeInfo(L, *type);
}

// Returns the triple a generic for expects: iterator, unused state and a nil start. The iterator
// is a closure of its own, so it needs the module state as its upvalue 1 too.
int LuaApi::types(lua_State* L) {
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, typesNext, 1);
    lua_pushnil(L);
    lua_pushnil(L);
    return 3;
}

int LuaApi::typesNext(lua_State* L) {
    const auto& all = stateOf(L).db().types();
    auto it = all.begin();
    // Resumes at the first name after the last one returned. No map iterator is held between
    // steps, so types may be added or removed during the loop.
    if (!lua_isnoneornil(L, 2)) it = all.upper_bound(checkView(L, 2));
    while (it != all.end() && !it->second->live)
        ++it;
    if (it == all.end()) return 0;
    return pushTypeInfo(L, *it->second);
}

int LuaApi::field(lua_State* L) {
    luaL_checkstring(L, 1);
    const Type* type = findType(L, stateOf(L), 1);
    if (type == nullptr) return 0;
    const Field* f = findField(L, *type, 2);
    return f == nullptr ? 0 : pushFieldInfo(L, stateOf(L), *f);
}

int LuaApi::fields(lua_State* L) {
    luaL_checkstring(L, 1);
    const Type* type = findType(L, stateOf(L), 1);
    if (type == nullptr) return 0;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_pushcclosure(L, fieldsNext, 1);
    // The loop carries the type's name, and fieldsNext looks it up again at each step, so no Type
    // pointer is kept across script code.
    lua_pushlstring(L, type->name.data(), type->name.size());
    lua_pushnil(L);
    return 3;
}

int LuaApi::fieldsNext(lua_State* L) {
    const Type* type = findType(L, stateOf(L), 1);
    if (type == nullptr) return 0;
    bool first = lua_isnoneornil(L, 2);
    std::string_view last = first ? std::string_view() : checkView(L, 2);
    if (type->isEnum) {
        size_t next = 0;
        if (!first) {
            while (next < type->values.size() && type->values[next].name != last)
                ++next;
            // Steps past the last value returned. If its name is gone, the search stops at the
            // size, this makes it size + 1, and the check below ends the loop.
            ++next;
        }
        if (next >= type->values.size()) return 0;
        const EnumValue& value = type->values[next];
        lua_pushlstring(L, value.name.data(), value.name.size());
        lua_pushnumber(L, value.number);
        return 2;
    }
    size_t next = 0;
    if (!first) {
        const Field* previous = type->fieldByName(last);
        // Ends the loop if the script removed the field it was just given.
        if (previous == nullptr) return 0;
        next = static_cast<size_t>(previous->index) + 1;
    }
    if (next >= type->fields.size()) return 0;
    return pushFieldInfo(L, stateOf(L), *type->fields[next]);
}

// Works both ways: a number gives the value's name and a string gives its number. A numeric string
// counts as a name, and an unknown value returns nothing.
int LuaApi::enumValue(lua_State* L) {
    luaL_checkstring(L, 1);
    const Type* type = findType(L, stateOf(L), 1);
    if (type == nullptr) return 0;
    if (lua_type(L, 2) == LUA_TNUMBER) {
        const EnumValue* value = type->valueByNumber(static_cast<int32_t>(lua_tonumber(L, 2)));
        if (value == nullptr) return 0;
        lua_pushlstring(L, value->name.data(), value->name.size());
        return 1;
    }
    size_t length = 0;
    const char* name = luaL_checklstring(L, 2, &length);
    const EnumValue* value = type->valueByName({name, length});
    if (value == nullptr) return 0;
    lua_pushnumber(L, value->number);
    return 1;
}

int LuaApi::defaults(lua_State* L) {
    ModuleState& state = stateOf(L);
    const char* name = luaL_checkstring(L, 1);
    if (std::strcmp(name, "*array") == 0 || std::strcmp(name, "*map") == 0) {
        // The two special names differ at their second character, so 'm' is enough to tell "*map"
        // from "*array".
        bool map = name[1] == 'm';
        state.pushContainerMeta(L, map);
        // The old metatable is already pushed, so two caller arguments make a stack of three. It
        // stays on top as the result after setContainerMeta pops the copy.
        if (lua_gettop(L) >= 3) {  // a new metatable was given
            luaL_argcheck(L, lua_isnil(L, 2) || lua_istable(L, 2), 2, "table expected");
            lua_pushvalue(L, 2);
            state.setContainerMeta(L, map);
        }
        return 1;
    }
    // With the type alone, the table is built if it does not exist yet, whereas reading a hook
    // slot may give nil.
    if (lua_gettop(L) >= 2) return getOrSetSlot(L, TypeSlot::Defaults);
    Type* type = checkType(L, state, 1);
    DefaultValues(L, state).pushTable(*type);
    return 1;
}

int LuaApi::hook(lua_State* L) {
    return getOrSetSlot(L, TypeSlot::Hook);
}

int LuaApi::encodeHook(lua_State* L) {
    return getOrSetSlot(L, TypeSlot::EncodeHook);
}

int LuaApi::option(lua_State* L) {
    const char* name = luaL_checkstring(L, 1);
    if (!stateOf(L).options.select(name))
        return luaL_argerror(L, 1, lua_pushfstring(L, "invalid option '%s'", name));
    return 0;
}

int LuaApi::tohex(lua_State* L) {
    size_t size = 0;
    const char* bytes = luaL_checklstring(L, 1, &size);
    {
        std::string text = Hex::encode({bytes, size});
        lua_pushlstring(L, text.data(), text.size());
    }
    return 1;
}

int LuaApi::fromhex(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    bool ok = false;
    {
        // The string lives in an inner block so that it is destroyed before the error below is
        // raised.
        std::string bytes;
        ok = Hex::decode({text, size}, bytes);
        if (ok) lua_pushlstring(L, bytes.data(), bytes.size());
    }
    if (!ok) return luaL_argerror(L, 1, "invalid hex string");
    return 1;
}

}  // namespace city::luamods::pb
