/*
 * Runs a Lua file on a headless runtime and turns the outcome into exit status 0 or 1, or writes
 * out the API such a script sees. Both uses go through prepare(), which adds the built-in bindings
 * and then the registered extensions, so extensions must be added beforehand. During a run, errors
 * from the file, the frame driver and the routines all land in one `failure`, which ends the loop.
 * Without a frame count, the pending counters decide when the script is done.
 */
#include "ScriptCommand.h"

#include "engine/lua/ApiAnnotations.h"
#include "engine/lua/ApiListing.h"
#include "engine/lua/ApiLuacheck.h"
#include "engine/lua/ApiMarkdown.h"
#include "engine/lua/ApiModel.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/ClassRegistry.h"
#include "engine/lua/FrameDriver.h"
#include "engine/lua/Lua.h"
#include "engine/lua/NativeModules.h"
#include "engine/lua/ReadFile.h"
#include "engine/lua/ScriptFailures.h"
#include "engine/lua/ScriptRoutines.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneBindings.h"
#include "engine/scene/SceneObject.h"
#include "engine/settings/SettingsBindings.h"
#include "engine/settings/SettingsStore.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>

namespace city::app {
namespace {

using namespace engine;
using namespace engine::lua;

// Without `frames` the run lasts until no work is pending, and only then does timeLimit apply.
// Zero frames is valid: the file runs but no frame follows.
struct Options {
    std::optional<int> frames;
    double timeLimit = ScriptCommand::kDefaultTimeLimit;
    std::string file;
    std::vector<std::string> arguments;
};

// The first word that is neither flag is the file, and everything after it belongs to the script,
// dashes included. On nullopt the message has already been written to `err`.
std::optional<Options> parse(const std::vector<std::string>& args, std::ostream& err) {
    Options options;
    size_t i = 0;
    for (; i < args.size() && (args[i] == "--frames" || args[i] == "--time-limit"); i += 2) {
        if (i + 1 >= args.size()) {
            err << "script: " << args[i] << " needs a number\n";
            return std::nullopt;
        }
        try {
            size_t used = 0;
            if (args[i] == "--frames") {
                options.frames = std::stoi(args[i + 1], &used);
                // Zero makes the length test below fail: "-3" uses 2 characters, but 0 is compared
                // with 2. Trailing text fails there as well, as "5x" uses 1 of 2.
                if (*options.frames < 0) used = 0;
            } else {
                options.timeLimit = std::stod(args[i + 1], &used);
                // Written as a negation so that "nan", which stod accepts, is refused too.
                if (!(options.timeLimit > 0)) used = 0;
            }
            if (used != args[i + 1].size()) throw std::invalid_argument("trailing text");
        } catch (const std::exception&) {
            err << "script: bad " << (args[i] == "--frames" ? "frame count" : "time limit") << " '"
                << args[i + 1] << "'\n";
            return std::nullopt;
        }
    }
    if (i >= args.size()) {
        err << "usage: cityclient script [--frames N] [--time-limit S] FILE [ARGS...]\n";
        return std::nullopt;
    }
    options.file = args[i++];
    options.arguments.assign(args.begin() + static_cast<long>(i), args.end());
    return options;
}

// A static inside the function exists from its first use, so extensions can be added whatever the
// order of static initialisation.
std::vector<ScriptCommand::Extension>& extensions() {
    static std::vector<ScriptCommand::Extension> added;
    return added;
}

// The layer as scripts see it at run time, on a headless runtime.
void prepare(ScriptRun& run) {
    NativeModules::open(run.state.raw());
    BaseScripts::install(run.state);
    SceneBindings::bind(run.state);
    SettingsBindings::bind(run.state, run.prefs);
    run.addPending("routines", [&runtime = run.runtime] { return runtime.routines().count(); });
    for (const auto& extension : extensions())
        extension(run);
    // Comes last, so that the bindings of all extensions are in place when the base scripts start.
    BaseScripts::start(run.state);
}

// Follows the layout of the standalone Lua interpreter: for "a.lua x y", arg[0] is "a.lua", arg[1]
// is "x" and arg[2] is "y".
void setArguments(State& state, const Options& options) {
    lua_State* L = state.raw();
    lua_createtable(L, static_cast<int>(options.arguments.size()), 1);
    lua_pushstring(L, options.file.c_str());
    // The string is on top and the table below it, hence -2. The call pops the string, and
    // lua_setglobal later pops the table, leaving the stack balanced.
    lua_rawseti(L, -2, 0);
    for (size_t k = 0; k < options.arguments.size(); ++k) {
        lua_pushstring(L, options.arguments[k].c_str());
        lua_rawseti(L, -2, static_cast<int>(k + 1));
    }
    lua_setglobal(L, "arg");
}

// "2 tweens, 1 web requests"; empty when nothing is pending.
std::string pendingWork(const ScriptRun& run) {
    std::string out;
    for (const auto& [what, count] : run.pending) {
        if (const std::size_t n = count())
            out += (out.empty() ? "" : ", ") + std::to_string(n) + " " + what;
    }
    return out;
}

// Frames in real time at 60 per second until nothing is pending; false at the limit.
bool runUntilSettled(const ScriptRun& run, double limit, const std::function<bool()>& goOn,
                     std::string& left) {
    using clock = std::chrono::steady_clock;
    const auto period =
        std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(1.0 / 60.0));
    const auto deadline = clock::now() + std::chrono::duration_cast<clock::duration>(
                                             std::chrono::duration<double>(limit));
    auto next = clock::now();
    // Pending work is tested before the deadline, so work that finishes in the last frame counts
    // as settled. `left` is refreshed on each pass and names what remained at the limit. When
    // goOn() ends the loop the result is true, since the caller reports that failure itself.
    while (goOn() && !(left = pendingWork(run)).empty()) {
        // Looked at only between frames, so one long frame can run past the limit.
        if (clock::now() >= deadline) return false;
        run.runtime.loop().runFrame();
        next += period;
        std::this_thread::sleep_until(next);
    }
    return true;
}

}  // namespace

int ScriptCommand::run(const std::vector<std::string>& args, std::ostream& err) {
    std::optional<Options> options = parse(args, err);
    if (!options) return 1;
    std::error_code ec;
    const auto fileStatus = std::filesystem::status(options->file, ec);
    if (!std::filesystem::exists(fileStatus)) {
        err << "script: cannot read '" << options->file << "': no such file\n";
        return 1;
    }
    if (!std::filesystem::is_regular_file(fileStatus)) {
        err << "script: cannot read '" << options->file << "': "
            << (std::filesystem::is_directory(fileStatus) ? "it is a directory"
                                                          : "not a regular file")
            << "; give a Lua file\n";
        return 1;
    }
    std::string why;
    std::optional<std::string> source = readFile(options->file, &why);
    if (!source) {
        err << "script: cannot read " << why << "\n";
        return 1;
    }
    std::unique_ptr<Clock> clock;
    if (!options->frames) clock = std::make_unique<RealClock>();
    Runtime runtime(std::move(clock));
    SettingsStore prefs;
    // Destroyed before the runtime and the settings, which the objects passed to state.keep()
    // refer to. `run` goes earlier still, with counters that hold plain pointers to such objects.
    State state;
    ScriptRun run{runtime, state, prefs, {}};
    // The counter is shared by the process, so only the difference belongs to this run: 3 before
    // and 5 after means 2.
    const std::size_t failedBefore = ScriptFailures::instance().count();
    std::optional<Error> failure;
    auto record = [&failure](const Error& e) {
        // Later errors are often consequences, so the first one is kept.
        if (!failure) failure = e;
    };
    bool settled = true;
    std::string left;
    try {
        prepare(run);
        std::filesystem::path dir = std::filesystem::path(options->file).parent_path();
        // Lets the script load modules beside it; a bare file name has no parent, so "." stands
        // in.
        state.addSearchPath(dir.empty() ? "." : dir.string());
        SceneObject& host = SceneObject::create("ScriptHost");
        Ref<FrameDriver> driver(host.addComponent<FrameDriver>());
        state.protectFromScripts(host);
        state.protectFromScripts(*driver);
        driver->setErrorHandler(record);
        // Errors in beats and routines reach `record` instead of the catch below, and hostAlive()
        // then stops the loop.
        ScriptRoutines::registerWith(state, host.placement()).setErrorHandler(record);
        setArguments(state, *options);
        // The host carries the beats and the routines: a script that destroys
        // it ends the run instead of leaving it running without them.
        auto hostAlive = [&] {
            if (!driver) record(Error("the script host object 'ScriptHost' was destroyed"));
            return !failure;
        };
        // The "@" tells Lua that the chunk name is a file name, so messages read as file and line.
        state.doString(*source, "@" + options->file, options->arguments);
        // The beats start only after the whole file has run, and not at all if it failed or
        // destroyed the host.
        if (hostAlive()) driver->start(state);
        if (options->frames) {
            // Each step is a sixtieth of a second of game time, whatever the real time taken: 120
            // frames make 2 seconds.
            for (int frame = 0; frame < *options->frames && hostAlive(); ++frame)
                runtime.step(1.0 / 60.0);
        } else if (!failure) {
            settled = runUntilSettled(run, options->timeLimit, hostAlive, left);
        }
        // The loop does not test again after its last frame, so a host destroyed in that frame is
        // noticed here.
        hostAlive();
    } catch (const Error& e) {
        record(e);
    }
    if (failure) {
        err << failure->describe() << "\n";
        return 1;
    }
    int status = 0;
    if (!settled) {
        err << "script: time limit of " << options->timeLimit << " s reached with " << left
            << " still pending\n";
        status = 1;
    }
    // These errors were logged without ending the run, yet they still make it fail. Both this
    // message and the time limit's can appear.
    if (const std::size_t count = ScriptFailures::instance().count() - failedBefore) {
        err << "script: " << count << (count == 1 ? " script error was" : " script errors were")
            << " caught and logged during the run\n";
        status = 1;
    }
    return status;
}

const std::vector<std::string>& ScriptCommand::apiForms() {
    // These names must match the ones dumpApi() compares with.
    static const std::vector<std::string> forms{"text", "markdown", "luals", "luacheck"};
    return forms;
}

// No script is run: the model comes from the classes that prepare() registered. The form is
// examined only afterwards, and an unknown one throws.
std::string ScriptCommand::dumpApi(std::string_view form) {
    Runtime runtime;
    SettingsStore prefs;
    State state;
    ScriptRun run{runtime, state, prefs, {}};
    prepare(run);
    const ApiModel model = ApiModel::of(state.classes());
    if (form == "text") return ApiListing::write(model);
    if (form == "markdown") return ApiMarkdown::write(model);
    if (form == "luals") return ApiAnnotations::write(model);
    if (form == "luacheck") return ApiLuacheck::write(model);
    throw std::invalid_argument("unknown API form '" + std::string(form) + "'");
}

// Extensions run in the order added, on each later run or dump; one added twice runs twice.
void ScriptCommand::addExtension(Extension extension) {
    extensions().push_back(std::move(extension));
}

}  // namespace city::app
