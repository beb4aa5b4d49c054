// cityclient: the native client runtime. The command line is one table of
// commands and options; new features add rows to it here.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "CitySetup.h"
#include "CommandLine.h"
#include "LoggedErrors.h"
#include "Player.h"
#include "Presentation.h"
#include "ScriptCommand.h"
#include "engine/lua/ScriptFailures.h"
#include "engine/scene/Host.h"
#include "engine/scene/Log.h"

using city::app::Arguments;
using city::app::Command;
using city::app::CommandLine;
using city::app::Option;
using city::app::ScriptCommand;
using city::app::UsageError;

namespace {

// The exit status list in kNotes repeats the meaning of these two codes for the user, so a change
// here has to be made there too.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
constexpr int kMaxScreenSide = 7680;
constexpr long kMaxScreenPixels = 7680L * 4320L;  // 8K UHD: buffers stay well under 1 GB

// Installed by runCommand for both SIGINT and SIGTERM. It can interrupt the program at nearly any
// point, so it does nothing but pass the request on; allocation, locking or printing does not
// belong here.
void onStopSignal(int) {
    city::app::Player::requestStop();
}

// "WxH", each side from 1 to 7680 and no more pixels than 7680x4320.
std::pair<int, int> screenSize(const std::string& text) {
    int width = 0, height = 0;
    char extra = 0;
    // The trailing %c is there to catch leftovers: exactly two conversions mean that nothing
    // follows the second number. "1280x720" gives 2 and passes, "1280x720p" gives 3 and "1280"
    // gives 1, and both are refused.
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &extra) != 2 || width < 1 ||
        height < 1) {
        throw UsageError("--screen expects WIDTHxHEIGHT such as 1280x720, not '" + text + "'");
    }
    // Both limits are needed: 7680x7680 passes the side test but has 58,982,400 pixels against the
    // 33,177,600 allowed. Testing the sides first also keeps the product small by the time it is
    // computed.
    if (width > kMaxScreenSide || height > kMaxScreenSide ||
        static_cast<long>(width) * height > kMaxScreenPixels) {
        throw UsageError("--screen " + text + " is too large: each side at most " +
                         std::to_string(kMaxScreenSide) + " and at most 7680x4320 pixels in all");
    }
    return {width, height};
}

// The demo package of the build or install this program belongs to.
std::filesystem::path defaultPackage() {
    std::error_code error;
    // The error_code overload reports failure without throwing. The fallback is then a relative
    // path, which depends on the working directory.
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "content/demo";
    // Going up two levels drops the program's name and its folder: /opt/city/bin/cityclient leads
    // to /opt/city/content/demo.
    return exe.parent_path().parent_path() / "content" / "demo";
}

// Shared by runCommand and scriptCommand, so the option means the same in both. Without it
// emulateAndroid keeps the default CityOptions gives it, and the bounds asked for fit a 32-bit
// int, which the cast relies on.
city::app::CityOptions cityOptions(const Arguments& args) {
    city::app::CityOptions options;
    if (auto code = args.integer("emulate-android", -2147483647L, 2147483647L))
        options.emulateAndroid = static_cast<int>(*code);
    return options;
}

// One definition serves the rows of both commands. Its name has to stay equal to the string
// cityOptions looks up.
const Option kEmulateAndroid{
    "emulate-android", "CODE",
    "run as Android, the shell reporting channel code CODE (1010: channel 20)"};

// Turns the parsed options into PlayerSettings, plays the package, then picks the exit status from
// what was thrown, counted or logged. Option mistakes throw UsageError before any signal handler
// or log sink is installed, and main turns them into status 2.
int runCommand(const Arguments& args) {
    city::app::PlayerSettings settings;
    settings.packageFolder = args.value("package").value_or(defaultPackage().string());
    settings.dataDirectory =
        args.value("data").value_or(engine::Host::defaultDataDirectory().string());
    // Left empty when the option is absent. The tests further down ask whether a value is present,
    // not whether it is above zero, so --frames 0 still counts as a bounded run.
    settings.frames = args.integer("frames", 0, 1'000'000'000);
    settings.paced = args.has("paced");
    if (auto screen = args.value("screen"))
        std::tie(settings.screenWidth, settings.screenHeight) = screenSize(*screen);
    settings.window = args.has("window");
    if (auto shot = args.value("screenshot")) settings.screenshot = *shot;
    if (auto tour = args.value("tour")) {
        if (settings.paced) throw UsageError("--tour plays on the stepped clock, not --paced");
        if (tour->empty()) throw UsageError("--tour needs a folder for its pictures");
        settings.tour = *tour;
    }
    settings.audio = args.has("audio");
    settings.builtPackage = defaultPackage();
    const city::app::CityOptions city = cityOptions(args);
    // The options are captured by value, so the callback carries its own copy and does not depend
    // on this function's locals.
    settings.prepare = [city](engine::Runtime& runtime) {
        return city::app::prepareRun(runtime, city);
    };

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    // A run of N frames is a check: a script error caught on the way fails it,
    // and so does any other error the log took (a bundle, an asset, a routine).
    const size_t failedBefore = engine::lua::ScriptFailures::instance().count();
    // Shared ownership lets the same object be registered as a log sink and still be read here
    // after the run.
    const auto logged = std::make_shared<city::app::LoggedErrors>();
    // Removes the sink on every way out of the function, by return or by an exception caught
    // further up. Holding a shared_ptr also keeps the sink alive for as long as it is registered.
    // A null sink means nothing was added, so nothing is removed.
    struct Listening {
        std::shared_ptr<engine::log::Sink> sink;
        ~Listening() {
            if (sink) engine::log::removeSink(sink);
        }
    } listening{settings.frames ? logged : nullptr};
    if (listening.sink) engine::log::addSink(listening.sink);
    try {
        city::app::Player(settings).run();
        // The failure counter belongs to a single shared instance, so only the growth since
        // failedBefore is charged to this run: 3 before and 5 after make 2.
        const size_t count = engine::lua::ScriptFailures::instance().count() - failedBefore;
        // Checked ahead of the general log count, so a run with script errors prints this line
        // alone. Without --frames caught script errors do not change the exit status.
        if (count > 0 && settings.frames) {
            std::fprintf(stderr,
                         "cityclient: %zu script error%s caught and logged during the run\n", count,
                         count == 1 ? " was" : "s were");
            return kExitFailure;
        }
        // Needs no test of settings.frames: in an unbounded run the collector was never added as a
        // sink, so it has nothing to count.
        if (logged->count() > 0) {
            std::fprintf(stderr, "cityclient: %zu error%s logged during the run, the first: %s\n",
                         logged->count(), logged->count() == 1 ? " was" : "s were",
                         logged->first().c_str());
            return kExitFailure;
        }
    } catch (const city::app::PackageError& e) {
        std::fprintf(stderr, "cityclient: %s\n", e.what());
        return kExitFailure;
    } catch (const city::app::PresentationError& e) {
        std::fprintf(stderr, "cityclient: %s\n", e.what());
        return kExitFailure;
    }
    return 0;
}

// `script [--frames N] [--time-limit S] FILE [ARGS...]`, run by the Lua layer's command.
int scriptCommand(const Arguments& args) {
    // Goes ahead of ScriptCommand::run, just as main calls it ahead of dumpApi, so that the city's
    // additions are there when the script state is readied.
    city::app::extendScripts(cityOptions(args));
    // Rebuilds the argument list ScriptCommand::run expects, options first and then the file with
    // its arguments: `script --frames 10 a.lua x` becomes --frames, 10, a.lua, x.
    std::vector<std::string> forwarded;
    if (auto frames = args.integer("frames", 0, 1'000'000'000)) {
        // This assignment replaces the whole list, so it has to stay ahead of the steps that
        // append.
        forwarded = {"--frames", std::to_string(*frames)};
    }
    // From one second to one day. When the option is absent nothing is forwarded, which leaves the
    // choice to ScriptCommand's own default.
    if (auto limit = args.integer("time-limit", 1, 86'400)) {
        forwarded.insert(forwarded.end(), {"--time-limit", std::to_string(*limit)});
    }
    if (args.positional().empty()) throw UsageError("script needs a Lua FILE to run");
    forwarded.insert(forwarded.end(), args.positional().begin(), args.positional().end());
    return ScriptCommand::run(forwarded, std::cerr);
}

// Joins the forms with commas, the first one getting an empty separator. The help text and the
// error message in main both use it, so they follow ScriptCommand::apiForms() without being
// edited.
std::string apiForms() {
    std::string out;
    for (const std::string& form : ScriptCommand::apiForms())
        out += (out.empty() ? "" : ", ") + form;
    return out;
}

// The raw string opens with a line break, so the notes start with an empty line.
constexpr const char* kNotes = R"(
environment:
  CITY_GAME_SERVER=HOST:PORT  the game server the demo's scripts connect to
  CITY_ACCOUNT_SERVER=URL     the account server (http://host:port) that
                              translates the demo's chat line
  XDG_DATA_HOME               the data directory is $XDG_DATA_HOME/cityclient,
                              else $HOME/.local/share/cityclient, else
                              ./cityclient-data

exit status:
  0  the command did what was asked
  1  it failed: a package, script, window or screenshot error; a script error,
     also one caught in a callback during a bounded run (run --frames N,
     script), which then ends with a line counting them; any other error logged
     during run --frames N (a bundle that cannot be opened), the first named; or
     script's time limit
  2  the command line was wrong (the message names the problem)
)";

// The option names in these rows are the same strings that main, runCommand and scriptCommand look
// up in Arguments. Renaming or adding one means changing both places.
CommandLine commandTable() {
    CommandLine table("cityclient");
    table.addGlobalOption({"help", "", "describe every command and option (also -h)"});
    table.addGlobalOption({"version", "", "print the program's version"});
    table.addGlobalOption(
        {"dump-api", "FORM",
         "print everything scripts reach: FORM is " + apiForms() + " (default text)", true});
    table.addNotes(kNotes);
    table.addCommand(
        {"run",
         "load the package's first scene and run the player loop in real time "
         "at the target frame rate (until interrupted)",
         {
             {"package", "DIR",
              "package directory holding scene.json (default: the demo beside the program)"},
             {"data", "DIR", "writable data directory (default: $XDG_DATA_HOME/cityclient)"},
             {"frames", "N", "run exactly N frames as fast as possible on a stepped clock"},
             {"paced", "",
              "run the N frames of --frames in real time instead, so servers can answer"},
             {"screen", "WxH",
              "screen size in pixels, each side at most 7680 and at most 7680x4320 in all "
              "(default: 1920x1080)"},
             {"window", "",
              "show every frame in an SDL2 window; the mouse is touch 0, Ctrl+drag "
              "or the wheel pinches (fails without a display)"},
             {"screenshot", "FILE", "write the last frame as PNG (renders headless)"},
             {"tour", "DIR",
              "play the game's scripted tour on the stepped clock, one PNG per stop into "
              "DIR; ends after its last stop (--frames N bounds it)"},
             {"audio", "",
              "play the mix through SDL2 audio without a window too (fails without a device); "
              "SDL_AUDIODRIVER=disk writes it to the file SDL_DISKAUDIOFILE"},
             kEmulateAndroid,
         },
         runCommand,
         {}});
    table.addCommand(
        {"script",
         "run a Lua file headless with the binding layer, base scripts and native "
         "modules, ARGS in `arg` and `...`; then, without --frames, the player "
         "loop in real time until no routine, tween, timer, web request or bundle "
         "load is pending; status 1 with the traceback on a script error",
         {{"frames", "N", "then run exactly N frames on a stepped clock instead"},
          {"time-limit", "S", "give up waiting for pending work after S seconds (default 60)"},
          kEmulateAndroid},
         scriptCommand,
         "FILE [ARGS...]"});
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    const CommandLine table = commandTable();
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        // parse fills parsed and returns the chosen command, which may be null, as when no command
        // was given.
        Arguments parsed;
        const Command* command = table.parse(args, parsed);
        // The global options are answered in a fixed order, help, version, then dump-api, and each
        // returns before a command can run.
        if (parsed.has("help")) {
            std::fputs(table.help().c_str(), stdout);
            return 0;
        }
        if (parsed.has("version")) {
            std::printf("cityclient %s\n", CITYCLIENT_VERSION);
            return 0;
        }
        if (auto form = parsed.value("dump-api")) {
            const auto& forms = ScriptCommand::apiForms();
            // A bare --dump-api arrives as an empty value and means the text form.
            if (form->empty()) *form = "text";
            if (std::find(forms.begin(), forms.end(), *form) == forms.end())
                throw UsageError("--dump-api=" + *form + ": the forms are " + apiForms());
            city::app::extendScripts({});
            std::fputs(ScriptCommand::dumpApi(*form).c_str(), stdout);
            return 0;
        }
        // Tested only after the global options, since those work without a command.
        if (!command) throw UsageError("no command given");
        // Called inside the try block, so a UsageError from a command, such as a bad --screen,
        // also ends with the usage hint and status 2.
        return command->run(parsed);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "cityclient: %s\n(cityclient --help lists the commands and options)\n",
                     e.what());
        return kExitUsage;
    }
}
