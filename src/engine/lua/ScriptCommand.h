#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace engine::lua {

// `cityclient script [--frames N] FILE [ARGS...]`: runs a Lua file in a
// headless runtime with the layer, base scripts and native modules loaded
// and `arg` set; with --frames, then runs N frames on the stepped clock.
// Returns 0 on success, 1 with the error and traceback on `err` otherwise.
class ScriptCommand {
public:
    static int run(const std::vector<std::string>& args, std::ostream& err);
    // `cityclient --dump-api`: every bound class, member and signature.
    static std::string dumpApi();
};

}  // namespace engine::lua
