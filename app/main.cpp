// cityclient: the native client runtime. The command line is one table of
// commands and options; new features add rows to it here.
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "CitySetup.h"
#include "CommandLine.h"
#include "Player.h"
#include "Presentation.h"
#include "engine/lua/ScriptCommand.h"
#include "engine/scene/Host.h"
#include "engine/scene/Log.h"

using city::app::Arguments;
using city::app::Command;
using city::app::CommandLine;
using city::app::Option;
using city::app::UsageError;

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void onStopSignal(int) {
    city::app::Player::requestStop();
}

// "WxH" with both sides from 1 to 16384.
std::pair<int, int> screenSize(const std::string& text) {
    int width = 0, height = 0;
    char extra = 0;
    if (std::sscanf(text.c_str(), "%dx%d%c", &width, &height, &extra) != 2 || width < 1 ||
        height < 1 || width > 16384 || height > 16384) {
        throw UsageError("--screen expects WIDTHxHEIGHT such as 1280x720, not '" + text + "'");
    }
    return {width, height};
}

// The demo package of the build or install this program belongs to.
std::filesystem::path defaultPackage() {
    std::error_code error;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return "content/demo";
    return exe.parent_path().parent_path() / "content" / "demo";
}

city::app::CityOptions cityOptions(const Arguments& args) {
    city::app::CityOptions options;
    if (auto code = args.integer("emulate-android", -2147483647L, 2147483647L))
        options.emulateAndroid = static_cast<int>(*code);
    return options;
}

const Option kEmulateAndroid{
    "emulate-android", "CODE",
    "run as Android, the shell reporting channel code CODE (1010: channel 20)"};

int runCommand(const Arguments& args) {
    city::app::PlayerSettings settings;
    settings.packageFolder = args.value("package").value_or(defaultPackage().string());
    settings.dataDirectory =
        args.value("data").value_or(engine::Host::defaultDataDirectory().string());
    settings.frames = args.integer("frames", 0, 1'000'000'000);
    settings.paced = args.has("paced");
    if (auto screen = args.value("screen"))
        std::tie(settings.screenWidth, settings.screenHeight) = screenSize(*screen);
    settings.window = args.has("window");
    if (auto shot = args.value("screenshot")) settings.screenshot = *shot;
    const city::app::CityOptions city = cityOptions(args);
    settings.prepare = [city](engine::Runtime& runtime) {
        return city::app::prepareRun(runtime, city);
    };

    std::signal(SIGINT, onStopSignal);
    std::signal(SIGTERM, onStopSignal);
    try {
        city::app::Player(settings).run();
    } catch (const city::app::PackageError& e) {
        std::fprintf(stderr, "cityclient: %s\n", e.what());
        return kExitFailure;
    } catch (const city::app::PresentationError& e) {
        std::fprintf(stderr, "cityclient: %s\n", e.what());
        return kExitFailure;
    }
    return 0;
}

// `script [--frames N] FILE [ARGS...]`, run by the Lua layer's command.
int scriptCommand(const Arguments& args) {
    city::app::extendScripts(cityOptions(args));
    std::vector<std::string> forwarded;
    if (auto frames = args.integer("frames", 0, 1'000'000'000)) {
        forwarded = {"--frames", std::to_string(*frames)};
    }
    forwarded.insert(forwarded.end(), args.positional().begin(), args.positional().end());
    return engine::lua::ScriptCommand::run(forwarded, std::cerr);
}

CommandLine commandTable() {
    CommandLine table("cityclient");
    table.addGlobalOption({"help", "", "describe every command and option"});
    table.addGlobalOption(
        {"dump-api", "", "print every class, member and signature scripts reach"});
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
             {"screen", "WxH", "screen size in pixels (default: 1920x1080)"},
             {"window", "",
              "show every frame in an SDL2 window; the mouse is touch 0, Ctrl+drag "
              "or the wheel pinches (fails without a display)"},
             {"screenshot", "FILE", "write the last frame as PNG (renders headless)"},
             kEmulateAndroid,
         },
         runCommand,
         {}});
    table.addCommand({"script",
                      "run a Lua file headless with the binding layer, base scripts and native "
                      "modules; status 1 with the traceback on a script error",
                      {{"frames", "N", "then run N frames of the player loop on a stepped clock"},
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
        Arguments parsed;
        const Command* command = table.parse(args, parsed);
        if (parsed.has("help")) {
            std::fputs(table.help().c_str(), stdout);
            return 0;
        }
        if (parsed.has("dump-api")) {
            city::app::extendScripts({});
            std::fputs(engine::lua::ScriptCommand::dumpApi().c_str(), stdout);
            return 0;
        }
        if (!command) throw UsageError("no command given");
        return command->run(parsed);
    } catch (const UsageError& e) {
        std::fprintf(stderr, "cityclient: %s\n\n%s", e.what(), table.help().c_str());
        return kExitUsage;
    }
}
