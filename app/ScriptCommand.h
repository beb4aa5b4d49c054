#pragma once

#include <cstddef>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {
class SettingsStore;
class Runtime;
}  // namespace engine

namespace engine::lua {
class State;
}

namespace city::app {

// One `script` run as the system above the engine sees it while readying it.
struct ScriptRun {
    using Count = std::function<std::size_t()>;

    engine::Runtime& runtime;
    engine::lua::State& state;
    engine::SettingsStore& prefs;
    // Work that keeps a run without --frames going while its count is above
    // zero ("tweens", "web requests", ...).
    std::vector<std::pair<std::string, Count>> pending;

    void addPending(std::string what, Count count) {
        pending.emplace_back(std::move(what), std::move(count));
    }
};

// `cityclient script [--frames N] [--time-limit S] FILE [ARGS...]`: runs a Lua
// file in a headless runtime with the layer, base scripts and native modules
// loaded and the arguments in `arg` and `...`. With --frames it then runs N
// frames on the stepped clock; without, it runs the player loop in real time
// until no routine, tween, timer, web request or bundle load is pending, or
// until the time limit. Returns 0 on success; 1 after a script error (message
// and traceback on `err`), after script errors were caught in callbacks during
// the run, or when the time limit was reached.
class ScriptCommand {
public:
    static constexpr double kDefaultTimeLimit = 60.0;

    static int run(const std::vector<std::string>& args, std::ostream& err);

    // `cityclient --dump-api[=FORM]`: every bound class, member and signature
    // with what the base scripts define, as "text", "markdown", "luals"
    // (Lua language server annotations) or "luacheck" (a luacheck standard).
    static std::string dumpApi(std::string_view form = "text");
    static const std::vector<std::string>& apiForms();

    // What the system above the engine adds to every script run and to the
    // API dump (its bindings, settings, run options, pending work); runs after
    // the engine basics are bound. Helpers it needs are kept by the state.
    using Extension = std::function<void(ScriptRun&)>;
    static void addExtension(Extension extension);
};

}  // namespace city::app
