#pragma once
#include <string_view>

namespace city::luamods::pb {

enum class Int64Mode { Number, String, HexString };
enum class DefaultMode { Auto, None, Use, Metatable };

// The switches `pb.option(name)` flips; one set per interpreter.
struct Options {
    bool enumAsValue = false;
    Int64Mode int64Mode = Int64Mode::Number;
    DefaultMode defaults = DefaultMode::Auto;
    bool encodeDefaultValues = false;
    bool decodeDefaultArray = false;
    bool decodeDefaultMessage = false;
    bool encodeOrder = false;
    bool hooks = false;
    bool encodeHooks = false;

    // False for an unknown option name.
    bool select(std::string_view name);
};

}  // namespace city::luamods::pb
