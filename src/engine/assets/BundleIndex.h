#pragma once

#include "engine/assets/AssetType.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace engine {

// One asset of a bundle as index.json names it. `meta` holds the type's own
// fields (a sprite's texture, rect and pivot); `entry` is empty for assets
// without data of their own (sprites).
struct AssetEntry {
    std::string name;
    AssetType type = AssetType::TextFile;
    std::string entry;
    nlohmann::json meta = nlohmann::json::object();
};

// The table of contents of a bundle file (index.json), e.g.
//   {"format": 1, "bundle": "ui/main", "assets": [
//     {"name": "atlas", "type": "texture", "entry": "data/atlas.png", "width": 64, "height": 32},
//     {"name": "icon", "type": "sprite", "texture": "atlas", "rect": [0, 0, 16, 16],
//      "pivot": [0.5, 0.5]},
//     {"name": "panel", "type": "template", "entry": "data/panel.json"}]}
// Types: template (a scene document), texture (PNG or JPEG), sprite, audio
// (WAV or Ogg Vorbis), text (any bytes), material (JSON: shader, drawOrder,
// color, colors, vectors, floats, textures naming "asset" or "bundle@asset"),
// manifest (the bundle list with hashes and direct dependencies).
class BundleIndex {
public:
    static constexpr const char* kEntryName = "index.json";
    static constexpr int kFormat = 1;

    BundleIndex() = default;
    explicit BundleIndex(std::string bundleName) : bundleName_(std::move(bundleName)) {}

    // None with `error` set when the text is not a well-formed index: missing
    // fields, unknown types, duplicate names, sprites on missing textures.
    static std::optional<BundleIndex> parse(const std::string& text, std::string* error);
    std::string serialize() const;

    const std::string& bundleName() const { return bundleName_; }
    const std::vector<AssetEntry>& assets() const { return assets_; }
    // Names are case-insensitive: stored and looked up lower-cased.
    const AssetEntry* find(const std::string& name) const;
    // False (nothing added) when the name is already taken.
    bool add(AssetEntry entry);

private:
    std::string bundleName_;
    std::vector<AssetEntry> assets_;
};

std::string toLower(std::string text);

}  // namespace engine
