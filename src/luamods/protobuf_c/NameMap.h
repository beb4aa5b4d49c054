#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

namespace city::luamods::pbc {

struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Keyed by name, looked up by string_view straight from Lua strings.
template <typename T>
using NameMap = std::unordered_map<std::string, T, NameHash, std::equal_to<>>;

template <typename T>
const T* findName(const NameMap<T>& map, std::string_view name) {
    auto it = map.find(name);
    return it == map.end() ? nullptr : &it->second;
}

}  // namespace city::luamods::pbc
