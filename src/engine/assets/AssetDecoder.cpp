#include "engine/assets/AssetDecoder.h"

namespace engine {
namespace {

DecodedAsset failed(std::string error) {
    DecodedAsset decoded;
    decoded.error = std::move(error);
    return decoded;
}

DecodedAsset parseJson(const std::vector<uint8_t>& bytes) {
    nlohmann::json doc = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) return failed("not a JSON object");
    return DecodedAsset{std::move(doc), {}};
}

}  // namespace

DecodedAsset AssetDecoder::decode(const BundleArchive& archive, const AssetEntry& asset) {
    if (asset.type == AssetType::Sprite) return {};
    std::string error;
    auto bytes = archive.read(asset, &error);
    if (!bytes) return failed(error);
    switch (asset.type) {
        case AssetType::Texture: {
            auto image = Image::decode(*bytes, &error);
            return image ? DecodedAsset{std::move(*image), {}} : failed(error);
        }
        case AssetType::AudioClip: {
            auto sound = Sound::decode(*bytes, &error);
            return sound ? DecodedAsset{std::move(*sound), {}} : failed(error);
        }
        case AssetType::Manifest: {
            auto table = ManifestTable::parse(std::string(bytes->begin(), bytes->end()), &error);
            return table ? DecodedAsset{std::move(*table), {}} : failed(error);
        }
        case AssetType::Material:
        case AssetType::ObjectTemplate:
            return parseJson(*bytes);
        default:
            return DecodedAsset{std::move(*bytes), {}};
    }
}

}  // namespace engine
