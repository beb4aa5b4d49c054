#pragma once

#include "engine/assets/BundleIndex.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace engine {

// A build step that cannot go on; its message is what the tool prints.
struct BuildError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// One asset as the builder will pack it.
struct SourceAsset {
    AssetEntry entry;
    std::vector<uint8_t> data;
};

// Reads the source files that bundles.json names and checks each by its type
// (textures and audio must decode, materials and templates must be JSON
// documents), so bad content is refused when building, not when playing.
class SourceReader {
public:
    using Bytes = std::vector<uint8_t>;

    // One entry of a bundle's file list; throws BuildError naming the bundle and asset.
    static SourceAsset readAsset(const std::filesystem::path& root, const std::string& bundle,
                                 const nlohmann::ordered_json& item);
    static Bytes readFile(const std::filesystem::path& root, const std::string& file);
    static nlohmann::json parseJson(const Bytes& data, const std::string& what);
};

}  // namespace engine
