#include "luamods/pb/DefaultValues.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "luamods/pb/IntegerText.h"
#include "luamods/pb/LuaInt64.h"

namespace city::luamods::pb {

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
            std::string bytes = unescapeBytes(text);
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
        if (field->repeated || field->isMessage()) continue;
        if (!pushDeclared(*field)) {
            if (!type.proto3 || field->oneofIndex >= 0) continue;
            pushZero(*field);
        }
        lua_setfield(L_, -2, field->name.c_str());
    }
    lua_pushvalue(L_, -1);
    lua_setfield(L_, -2, "__index");
    lua_pushvalue(L_, -1);
    state_.setSlot(L_, TypeSlot::Defaults, &type);
}

std::string DefaultValues::unescapeBytes(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c != '\\' || i + 1 == text.size()) {
            out += c;
            continue;
        }
        char e = text[++i];
        if (e >= '0' && e <= '7') {
            int value = 0;
            for (int n = 0; n < 3 && i < text.size() && text[i] >= '0' && text[i] <= '7'; ++n, ++i)
                value = value * 8 + (text[i] - '0');
            --i;
            out += static_cast<char>(value);
        } else if (e == 'x') {
            int value = 0, n = 0;
            while (n < 2 && i + 1 < text.size() &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 1]))) {
                char h = text[++i];
                value = value * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
                ++n;
            }
            out += static_cast<char>(value);
        } else {
            static const std::string from = "ntrabfv", to = "\n\t\r\a\b\f\v";
            auto at = from.find(e);
            out += at == std::string::npos ? e : to[at];
        }
    }
    return out;
}

}  // namespace city::luamods::pb
