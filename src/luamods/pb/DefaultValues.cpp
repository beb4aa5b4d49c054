/*
 * Turns schema defaults into Lua values, with the result left on top of the Lua stack. A declared
 * default starts as text from the descriptor and is converted according to the field type;
 * integers go through IntegerText and then through the same 64-bit mode option as other int64
 * values. The zero value is a separate step, which the table builder falls back on for proto3
 * fields. The finished table is stored in a per-type slot, so later requests for the same type get
 * the same table.
 */
#include "luamods/pb/DefaultValues.h"

#include <cmath>
#include <cstdlib>
#include <limits>

#include "luamods/descriptor/BytesDefault.h"
#include "luamods/pb/IntegerText.h"
#include "luamods/pb/LuaInt64.h"

namespace city::luamods::pb {

// The parsed bits are a 64-bit two's complement pattern, so the cast must match the field's width
// and sign. An int32 default of "-1" arrives as 64 one bits and is pushed as -1; a uint32
// "4294967295" keeps its value. The types left for the default branch are the signed 64-bit ones.
void DefaultValues::pushInteger(const Field& field, uint64_t bits) const {
    switch (field.type) {
        case FieldType::Int32:
        case FieldType::Sint32:
        case FieldType::Sfixed32:
            lua_pushnumber(L_, static_cast<int32_t>(bits));
            return;
        case FieldType::Uint32:
        case FieldType::Fixed32:
            lua_pushnumber(L_, static_cast<uint32_t>(bits));
            return;
        case FieldType::Uint64:
        case FieldType::Fixed64:
            pushInt64(L_, state_.options.int64Mode, bits, false);
            return;
        default:
            pushInt64(L_, state_.options.int64Mode, bits, true);
            return;
    }
}

void DefaultValues::pushZero(const Field& field) const {
    switch (field.type) {
        case FieldType::Bool:
            lua_pushboolean(L_, 0);
            return;
        case FieldType::String:
        case FieldType::Bytes:
            lua_pushliteral(L_, "");
            return;
        case FieldType::Enum: {
            const EnumValue* zero = field.subtype->valueByNumber(0);
            // An enum without a value numbered 0 falls back to the plain number, even when names
            // are preferred.
            if (zero != nullptr && !state_.options.enumAsValue)
                lua_pushlstring(L_, zero->name.data(), zero->name.size());
            else
                lua_pushnumber(L_, 0);
            return;
        }
        default:
            lua_pushnumber(L_, 0);
            return;
    }
}

bool DefaultValues::pushDeclared(const Field& field) const {
    if (!field.hasDefault) return false;
    const std::string& text = field.defaultValue;
    switch (field.type) {
        case FieldType::Bool:
            lua_pushboolean(L_, text == "true");
            return true;
        case FieldType::String:
            lua_pushlstring(L_, text.data(), text.size());
            return true;
        case FieldType::Bytes: {
            std::string bytes = descriptor::unescapeBytes(text);
            lua_pushlstring(L_, bytes.data(), bytes.size());
            return true;
        }
        case FieldType::Float:
        case FieldType::Double: {
            double value = text == "inf"    ? std::numeric_limits<double>::infinity()
                           : text == "-inf" ? -std::numeric_limits<double>::infinity()
                           : text == "nan"  ? std::numeric_limits<double>::quiet_NaN()
                                            : std::strtod(text.c_str(), nullptr);
            lua_pushnumber(L_, value);
            return true;
        }
        case FieldType::Enum: {
            const EnumValue* value = field.subtype->valueByName(text);
            // A default that names no value of the enum counts as no default, and nothing has been
            // pushed yet at this point.
            if (value == nullptr) return false;
            if (state_.options.enumAsValue)
                lua_pushnumber(L_, value->number);
            else
                lua_pushlstring(L_, value->name.data(), value->name.size());
            return true;
        }
        case FieldType::Message:
        case FieldType::Group:
            return false;
        default: {
            uint64_t bits = 0;
            // Text that does not parse is treated the same way, so a caller can still push a zero.
            if (!IntegerText::parse(text, bits)) return false;
            pushInteger(field, bits);
            return true;
        }
    }
}

void DefaultValues::pushTable(Type& type) const {
    state_.pushSlot(L_, TypeSlot::Defaults, &type);
    if (!lua_isnil(L_, -1)) return;
    lua_pop(L_, 1);
    lua_newtable(L_);
    for (const Field* field : type.fields) {
        // Repeated and message fields get no entry, so reading one through this table gives nil.
        if (field->repeated || field->isMessage()) continue;
        if (!pushDeclared(*field)) {
            // Proto2 fields without a declared default and oneof members stay absent, since a zero
            // would make an unset member look set.
            if (!type.proto3 || field->oneofIndex >= 0) continue;
            pushZero(*field);
        }
        lua_setfield(L_, -2, field->name.c_str());
    }
    // Set after the loop, so that a field named "__index" cannot take its place.
    lua_pushvalue(L_, -1);
    lua_setfield(L_, -2, "__index");
    // The extra copy is for setSlot; the table itself is the result for the caller.
    lua_pushvalue(L_, -1);
    state_.setSlot(L_, TypeSlot::Defaults, &type);
}

}  // namespace city::luamods::pb
