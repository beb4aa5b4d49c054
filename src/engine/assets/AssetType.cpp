/*
 * Translates asset types to their index names and back through one shared table, using exact,
 * case-sensitive matches.
 */
#include "engine/assets/AssetType.h"

#include <array>
#include <utility>

namespace engine {
namespace {

// A new enumerator needs a row and a larger size here; without it assetTypeName gives "unknown",
// which parseAssetType does not accept.
constexpr std::array<std::pair<AssetType, std::string_view>, 7> kNames{{
    {AssetType::ObjectTemplate, "template"},
    {AssetType::Texture, "texture"},
    {AssetType::Sprite, "sprite"},
    {AssetType::SoundClip, "audio"},
    {AssetType::TextFile, "text"},
    {AssetType::Material, "material"},
    {AssetType::Manifest, "manifest"},
}};

}  // namespace

std::string_view assetTypeName(AssetType type) {
    for (const auto& [t, name] : kNames) {
        if (t == type) return name;
    }
    return "unknown";
}

std::optional<AssetType> parseAssetType(std::string_view name) {
    for (const auto& [t, n] : kNames) {
        if (n == name) return t;
    }
    return std::nullopt;
}

}  // namespace engine
