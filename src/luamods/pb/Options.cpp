/*
 * Turns option names into changes of the settings. Each name maps to a small setter, and select
 * runs the one whose name matches exactly. An unknown name changes nothing and returns false,
 * which LuaApi reports as an argument error.
 */
#include "luamods/pb/Options.h"

#include <functional>
#include <utility>

namespace city::luamods::pb {

bool Options::select(std::string_view name) {
    using Setter = std::pair<std::string_view, std::function<void(Options&)>>;
    // Built once and shared: the setters capture nothing and receive the Options to change, so one
    // table serves every instance. The int64 and default-value names write to one enum each, so
    // the last choice wins: int64_as_string followed by int64_as_number leaves Number.
    static const Setter setters[] = {
        {"enum_as_name", [](Options& o) { o.enumAsValue = false; }},
        {"enum_as_value", [](Options& o) { o.enumAsValue = true; }},
        {"int64_as_number", [](Options& o) { o.int64Mode = Int64Mode::Number; }},
        {"int64_as_string", [](Options& o) { o.int64Mode = Int64Mode::String; }},
        {"int64_as_hexstring", [](Options& o) { o.int64Mode = Int64Mode::HexString; }},
        {"auto_default_values", [](Options& o) { o.defaults = DefaultMode::Auto; }},
        {"no_default_values", [](Options& o) { o.defaults = DefaultMode::None; }},
        {"use_default_values", [](Options& o) { o.defaults = DefaultMode::Use; }},
        {"use_default_metatable", [](Options& o) { o.defaults = DefaultMode::Metatable; }},
        {"encode_default_values", [](Options& o) { o.encodeDefaultValues = true; }},
        {"no_encode_default_values", [](Options& o) { o.encodeDefaultValues = false; }},
        {"decode_default_array", [](Options& o) { o.decodeDefaultArray = true; }},
        {"no_decode_default_array", [](Options& o) { o.decodeDefaultArray = false; }},
        {"decode_default_message", [](Options& o) { o.decodeDefaultMessage = true; }},
        {"no_decode_default_message", [](Options& o) { o.decodeDefaultMessage = false; }},
        {"encode_order", [](Options& o) { o.encodeOrder = true; }},
        {"no_encode_order", [](Options& o) { o.encodeOrder = false; }},
        {"enable_hooks", [](Options& o) { o.hooks = true; }},
        {"disable_hooks", [](Options& o) { o.hooks = false; }},
        {"enable_enchooks", [](Options& o) { o.encodeHooks = true; }},
        {"disable_enchooks", [](Options& o) { o.encodeHooks = false; }},
    };
    for (const auto& [option, set] : setters) {
        // A plain scan is enough for a short list.
        if (option == name) {
            set(*this);
            return true;
        }
    }
    return false;
}

}  // namespace city::luamods::pb
