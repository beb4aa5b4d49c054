#pragma once

#include <optional>
#include <string_view>

namespace engine {

// The kinds of asset a bundle holds; their names are the "type" of index.json.
enum class AssetType { ObjectTemplate, Texture, Sprite, SoundClip, TextFile, Material, Manifest };

std::string_view assetTypeName(AssetType type);
std::optional<AssetType> parseAssetType(std::string_view name);

}  // namespace engine
