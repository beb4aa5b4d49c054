#pragma once

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace engine::lua {

// The whole content of a file, or none when it cannot be opened.
inline std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

}  // namespace engine::lua
