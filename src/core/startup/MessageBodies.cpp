/*
 * Converts between std::any and script values by held type or kind, copying other script values in
 * both directions.
 */
#include "core/startup/MessageBodies.h"

#include <memory>
#include <string>

namespace city {

engine::lua::Value MessageBodies::scriptValueOf(const std::any& value) {
    using engine::lua::Value;
    // The casts match exact types: a long, float or const char* body matches none of them and ends
    // as nil.
    if (const auto* text = std::any_cast<std::string>(&value)) return Value(*text);
    if (const auto* number = std::any_cast<double>(&value)) return Value(*number);
    if (const auto* number = std::any_cast<int>(&value)) return Value(*number);
    if (const auto* flag = std::any_cast<bool>(&value)) return Value(*flag);
    if (const auto* script = std::any_cast<std::shared_ptr<Value>>(&value))
        return (*script)->copy();
    return Value();
}

std::any MessageBodies::nativeValueOf(const std::optional<engine::lua::Value>& value) {
    using Kind = engine::lua::Value::Kind;
    if (!value || value->isNil()) return {};
    switch (value->kind()) {
        case Kind::String:
            return value->asString();
        case Kind::Number:
            return value->asNumber();
        case Kind::Boolean:
            return value->asBool();
        default:
            // std::any needs copyable content; the shared_ptr provides that, and scriptValueOf
            // looks for exactly this pointer type.
            return std::make_shared<engine::lua::Value>(value->copy());
    }
}

}  // namespace city
