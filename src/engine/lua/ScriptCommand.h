#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {
class SettingsStore;
class Runtime;
}  // namespace engine

namespace engine::lua {

class State;

// `cityclient script [--frames N] FILE [ARGS...]`: runs a Lua file in a
// headless runtime with the layer, base scripts and native modules loaded
// and `arg` set; with --frames, then runs N frames on the stepped clock.
// Returns 0 on success, 1 with the error and traceback on `err` otherwise.
class ScriptCommand {
public:
    static int run(const std::vector<std::string>& args, std::ostream& err);
    // `cityclient --dump-api`: every bound class, member and signature.
    static std::string dumpApi();

    // What the system above the engine adds to every script run and to the
    // API dump (its bindings, settings, run options); runs after the engine
    // basics are bound. Helpers it needs for the run are kept by the state.
    using Extension = std::function<void(Runtime&, State&, SettingsStore&)>;
    static void addExtension(Extension extension);
};

}  // namespace engine::lua
