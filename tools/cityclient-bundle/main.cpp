// cityclient-bundle: builds asset bundles and their manifest from a source tree.
#include "engine/assets/build/BundleBuilder.h"

#include <iostream>
#include <string_view>

namespace {

int usage() {
    std::cerr << "usage: cityclient-bundle build SRC_DIR OUT_DIR\n"
                 "       cityclient-bundle list FILE\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view command = argv[1];
    if (command == "build" && argc == 4) {
        const auto result = engine::BundleBuilder::build(argv[2], argv[3]);
        if (!result.ok) {
            std::cerr << "cityclient-bundle: " << result.error << "\n";
            return 1;
        }
        for (const auto& path : result.written)
            std::cout << "wrote " << path << "\n";
        return 0;
    }
    if (command == "list" && argc == 3) {
        return engine::BundleBuilder::list(argv[2], std::cout, std::cerr) ? 0 : 1;
    }
    return usage();
}
