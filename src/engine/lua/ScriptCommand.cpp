/*
 * Runs one script file from the command line on a headless runtime, or sets up the same
 * environment just to dump the bound API. Arguments are parsed and the file is read before any
 * runtime exists, so usage errors cost nothing. The script body runs once, then the frame driver
 * starts and the runtime steps the requested frames. Errors thrown during setup or by the script,
 * and those reported by the driver and the routines, meet in one `failure`, which decides the exit
 * code.
 */
#include "engine/lua/ScriptCommand.h"

#include "engine/lua/BaseScripts.h"
#include "engine/lua/EngineBindings.h"
#include "engine/lua/FrameDriver.h"
#include "engine/lua/Lua.h"
#include "engine/lua/NativeModules.h"
#include "engine/lua/ReadFile.h"
#include "engine/lua/ScriptRoutines.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/settings/SettingsStore.h"

#include <filesystem>
#include <optional>
#include <ostream>

namespace engine::lua {
namespace {

struct Options {
    int frames = 0;
    std::string file;
    std::vector<std::string> arguments;
};

std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& err) {
    Options options;
    size_t i = 0;
    // The option is recognised only in first place; after the file name, `--frames` is passed on
    // as a script argument.
    if (i < args.size() && args[i] == "--frames") {
        if (i + 1 >= args.size()) {
            err << "script: --frames needs a number\n";
            return std::nullopt;
        }
        try {
            // std::stoi throws for text without a leading number and for values beyond int; both
            // exceptions derive from std::exception.
            options.frames = std::stoi(args[i + 1]);
        } catch (const std::exception&) {
            err << "script: bad frame count '" << args[i + 1] << "'\n";
            return std::nullopt;
        }
        i += 2;
    }
    if (i >= args.size()) {
        err << "usage: cityclient script [--frames N] FILE [ARGS...]\n";
        return std::nullopt;
    }
    options.file = args[i++];
    // For `--frames 10 a.lua x`, i is 2 at the file and 3 here, which leaves {"x"} for the script.
    options.arguments.assign(args.begin() + static_cast<long>(i), args.end());
    return options;
}

std::vector<ScriptCommand::Extension>& extensions() {
    // Built on first use, so an extension can be added from another file's static initialiser
    // without depending on initialisation order.
    static std::vector<ScriptCommand::Extension> added;
    return added;
}

// The layer as scripts see it at run time, on a headless runtime.
void prepare(Runtime& runtime, State& state, SettingsStore& prefs) {
    NativeModules::open(state.raw());
    BaseScripts::install(state);
    EngineBindings::bind(state, &prefs);
    // Extensions run in the order they were added, after the engine bindings and before the base
    // scripts start.
    for (const auto& extension : extensions())
        extension(runtime, state, prefs);
    BaseScripts::start(state);
}

void setArguments(State& state, const Options& options) {
    lua_State* L = state.raw();
    // One hash slot is reserved for index 0, the file name; the arguments fill the array part from
    // 1.
    lua_createtable(L, static_cast<int>(options.arguments.size()), 1);
    lua_pushstring(L, options.file.c_str());
    lua_rawseti(L, -2, 0);
    for (size_t k = 0; k < options.arguments.size(); ++k) {
        lua_pushstring(L, options.arguments[k].c_str());
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
    lua_setglobal(L, "arg");
}

}  // namespace

int ScriptCommand::run(const std::vector<std::string>& args, std::ostream& err) {
    std::optional<Options> options = parse(args, err);
    if (!options) return 1;
    std::string why;
    std::optional<std::string> source = readFile(options->file, &why);
    if (!source) {
        err << "script: cannot read " << why << "\n";
        return 1;
    }
    // Destroyed in reverse order: the Lua state closes while the settings and the runtime it was
    // bound to still exist.
    Runtime runtime;
    SettingsStore prefs;
    State state;
    std::optional<Error> failure;
    auto record = [&failure](const Error& e) {
        // Keeps the first error, since later ones may only follow from it.
        if (!failure) failure = e;
    };
    try {
        prepare(runtime, state, prefs);
        std::filesystem::path dir = std::filesystem::path(options->file).parent_path();
        // A bare file name has an empty parent path, so its siblings are searched for in the
        // current folder.
        state.addSearchPath(dir.empty() ? "." : dir.string());
        SceneObject& host = SceneObject::create("ScriptHost");
        auto& driver = host.addComponent<FrameDriver>();
        driver.setErrorHandler(record);
        ScriptRoutines::registerWith(state, host.placement()).setErrorHandler(record);
        setArguments(state, *options);
        // The leading "@" tells Lua that the chunk name is a file name, which messages and
        // tracebacks then show.
        state.doString(*source, "@" + options->file);
        driver.start(state);
        // Handler errors do not unwind to here, so the loop tests `failure` to stop after the
        // frame that set it.
        for (int frame = 0; frame < options->frames && !failure; ++frame)
            runtime.step(1.0 / 60.0);
    } catch (const Error& e) {
        record(e);
    }
    if (failure) {
        err << failure->describe() << "\n";
        return 1;
    }
    return 0;
}

std::string ScriptCommand::dumpApi() {
    Runtime runtime;
    SettingsStore prefs;
    State state;
    // The same preparation as for a run, so the dump includes what the extensions bind.
    prepare(runtime, state, prefs);
    return state.classes().dump();
}

void ScriptCommand::addExtension(Extension extension) {
    extensions().push_back(std::move(extension));
}

}  // namespace engine::lua
