#pragma once

#include <any>
#include <optional>

#include "engine/lua/Value.h"

namespace city {

// A message body or notification parameter between scripts and native code.
class MessageBodies {
public:
    // Text, numbers, flags and script values come back as they went in;
    // anything else is nil.
    static engine::lua::Value scriptValueOf(const std::any& value);
    // Nil is empty; text, numbers and flags are held as native values, any
    // other script value as a copy of it.
    static std::any nativeValueOf(const std::optional<engine::lua::Value>& value);
};

}  // namespace city
