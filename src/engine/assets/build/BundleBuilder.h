#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace engine {

// Builds bundle files and the manifest bundle from a source tree described by
// SRC_DIR/bundles.json:
//   {"bundles": {"ui/main": {"files": [{"file": "a.png", "name": "a", "type": "texture"},
//                                      {"name": "icon", "type": "sprite", "texture": "a",
//                                       "rect": [0, 0, 16, 16], "pivot": [0.5, 0.5]}],
//                            "dependencies": ["ui/common"]}}}
// A bundle's value may also be the file list alone. With "baseScripts": true
// the runtime's own script bundles (Options::baseScripts) are added, so a
// package's sources need no copy of them. Dependencies are the
// declared ones plus those found from asset references ("bundle@asset" texts
// in templates and materials). Everything is checked and built in memory
// before the first file is written, so bad input leaves OUT_DIR untouched.
class BundleBuilder {
public:
    struct Result {
        bool ok = false;
        std::string error;
        std::vector<std::string> written;  // bundle paths, manifest last
    };

    // Bundles of files that live outside the source tree.
    struct FileBundle {
        std::string name;                          // "lua/lua_base"
        std::vector<std::filesystem::path> files;  // each packed as text "<file name>.bytes"
    };
    struct Options {
        std::vector<FileBundle> baseScripts;
    };

    static constexpr const char* kManifestBundle = "StreamingAssets";
    static constexpr const char* kManifestAsset = "AssetBundleManifest";

    static Result build(const std::filesystem::path& sourceDir, const std::filesystem::path& outDir,
                        const Options& options = {});
    // Prints the bundle's name and one line per asset; false with a message on
    // `err` when the file is not a readable bundle.
    static bool list(const std::filesystem::path& bundleFile, std::ostream& out, std::ostream& err);
};

}  // namespace engine
