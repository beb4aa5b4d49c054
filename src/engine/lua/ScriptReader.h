#pragma once

#include <optional>
#include <string>

namespace engine::lua {

// Serves script sources to require and doFile before the loose-file search
// paths are tried. The script host plugs in a bundle-backed one.
class ScriptReader {
public:
    virtual ~ScriptReader() = default;
    // The source of a script file ("a/b.lua"), or none when this reader lacks it.
    virtual std::optional<std::string> read(const std::string& fileName) = 0;
};

}  // namespace engine::lua
