/*
 * Reads one bundle entry and decodes it by its type into a DecodedAsset. A failure comes back as
 * text in the error field, which the caller must check before using the payload.
 */
#include "engine/assets/AssetDecoder.h"

#include "engine/io/JsonText.h"

namespace engine {
namespace {

DecodedAsset failed(std::string error) {
    DecodedAsset decoded;
    decoded.error = std::move(error);
    return decoded;
}

DecodedAsset parseJson(std::span<const uint8_t> bytes) {
    std::string problem;
    std::optional<nlohmann::json> doc = io::JsonText::parse(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &problem);
    if (!doc) return failed("not valid JSON (" + problem + ")");
    // An array such as [1, 2] parses but is refused, since materials are read by key.
    if (!doc->is_object()) return failed("not a JSON object");
    return DecodedAsset{std::move(*doc), {}};
}

}  // namespace

DecodedAsset AssetDecoder::decode(const BundleArchive& archive, const AssetEntry& asset) {
    // Returns before any read; an empty payload with an empty error counts as success.
    if (asset.type == AssetType::Sprite) return {};
    std::string error;
    auto data = archive.data(asset, &error);
    if (!data) return failed(error);
    // The span only views the bytes, so data must stay in scope until decoding ends.
    const std::span<const uint8_t> bytes = data->bytes();
    switch (asset.type) {
        case AssetType::Texture: {
            auto image = Image::decode(bytes, &error);
            return image ? DecodedAsset{std::move(*image), {}} : failed(error);
        }
        case AssetType::SoundClip: {
            auto sound = Sound::decode(bytes, &error);
            return sound ? DecodedAsset{std::move(*sound), {}} : failed(error);
        }
        case AssetType::Manifest: {
            auto table = ManifestTable::parse(std::string(bytes.begin(), bytes.end()), &error);
            return table ? DecodedAsset{std::move(*table), {}} : failed(error);
        }
        case AssetType::Material:
        case AssetType::ObjectTemplate:
            return parseJson(bytes);
        default:
            // Text files end here, as a copy of the bytes.
            return DecodedAsset{std::vector<uint8_t>(bytes.begin(), bytes.end()), {}};
    }
}

}  // namespace engine
