// cityclient-bundle: builds asset bundles and their manifest from a source tree.
#include "engine/assets/build/BundleBuilder.h"
#include "engine/lua/BaseScripts.h"

#include <iostream>
#include <ostream>
#include <string>
#include <string_view>

namespace {

// The stream is a parameter because requested help goes to standard output and a wrong command
// line's help to standard error.
void usage(std::ostream& out) {
    out << "usage: cityclient-bundle build SRC_DIR OUT_DIR\n"
           "       cityclient-bundle list FILE\n"
           "build packs the bundles SRC_DIR/bundles.json describes into OUT_DIR (a\n"
           "package's StreamingAssets); with \"baseScripts\": true in it, the runtime's\n"
           "own script bundles are added from "
        << engine::lua::BaseScripts::directory() << " (CITY_LUA_SCRIPTS overrides).\n";
}

// A wrong command line: the problem in one line, then the usage.
int wrongUsage(const std::string& problem) {
    std::cerr << "cityclient-bundle: " << problem << "\n";
    usage(std::cerr);
    return 2;
}

// The runtime's script bundles, for packages that ask for them.
engine::BundleBuilder::Options buildOptions() {
    // Copies each script bundle's name and file list into the builder's own form, keeping the
    // order in which BaseScripts lists them.
    engine::BundleBuilder::Options options;
    for (const auto& bundle : engine::lua::BaseScripts::bundles()) {
        engine::BundleBuilder::FileBundle files{bundle.name, {}};
        for (const std::string& file : engine::lua::BaseScripts::files(bundle))
            files.files.emplace_back(file);
        options.baseScripts.push_back(std::move(files));
    }
    return options;
}

}  // namespace

// The exit status tells callers what went wrong: 0 for success or help, 1 when a build or listing
// fails, 2 when the command line itself is wrong.
int main(int argc, char** argv) {
    if (argc < 2) return wrongUsage("no command given");
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        usage(std::cout);
        return 0;
    }
    if (command == "build") {
        // The count includes the program name and the command, so 4 means exactly two operands.
        if (argc != 4) return wrongUsage("build needs SRC_DIR and OUT_DIR");
        // The script bundles are handed over on every build; whether they are packed is decided by
        // "baseScripts" in the source folder's bundles.json.
        const auto result = engine::BundleBuilder::build(argv[2], argv[3], buildOptions());
        if (!result.ok) {
            std::cerr << "cityclient-bundle: " << result.error << "\n";
            return 1;
        }
        for (const auto& path : result.written)
            std::cout << "wrote " << path << "\n";
        return 0;
    }
    if (command == "list") {
        if (argc != 3) return wrongUsage("list needs one bundle FILE");
        // The listing goes to standard output and problems to standard error, so the output can be
        // piped.
        return engine::BundleBuilder::list(argv[2], std::cout, std::cerr) ? 0 : 1;
    }
    return wrongUsage("unknown command '" + std::string(command) + "'");
}
