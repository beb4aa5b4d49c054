/*
 * Loads the assets named in a bundle's file list and refuses content that does not fit its type.
 * readAsset works out the name and type, copies the remaining keys into the metadata, reads the
 * bytes through readFile and hands them to checkAsset, which decodes or parses them. Sprites leave
 * before that, as they consist of metadata alone. parseJson is shared with the builder, which
 * parses materials and templates again to find their references.
 */
#include "engine/assets/build/SourceReader.h"

#include "engine/assets/BundleArchive.h"
#include "engine/assets/Image.h"
#include "engine/assets/Sound.h"
#include "engine/io/JsonText.h"

namespace engine {

namespace fs = std::filesystem;
using nlohmann::json;
using Bytes = SourceReader::Bytes;

Bytes SourceReader::readFile(const fs::path& root, const std::string& file) {
    std::string error;
    auto bytes = readFileBytes((root / file).string(), &error);
    if (!bytes) throw BuildError("cannot read source file " + error);
    // The move is needed because the value lies inside the optional; returning it plainly would
    // copy the whole file.
    return std::move(*bytes);
}

nlohmann::json SourceReader::parseJson(const Bytes& data, const std::string& what) {
    std::string problem;
    std::optional<json> doc = io::JsonText::parse(
        std::string_view(reinterpret_cast<const char*>(data.data()), data.size()), &problem);
    if (!doc) throw BuildError(what + " is not valid JSON (" + problem + ")");
    return std::move(*doc);
}

namespace {

// Type-specific checks; fills in metadata that tools and loaders read.
void checkAsset(SourceAsset& asset, const std::string& where) {
    std::string why;
    switch (asset.entry.type) {
        case AssetType::Texture: {
            auto image = Image::decode(asset.data, &why);
            if (!image) throw BuildError(where + ": texture does not decode (" + why + ")");
            // The decoded size replaces any width or height given in bundles.json, and checkSprite
            // later relies on it. The source bytes are what gets packed, not the decoded picture.
            asset.entry.meta["width"] = image->width;
            asset.entry.meta["height"] = image->height;
            break;
        }
        case AssetType::SoundClip: {
            auto sound = Sound::decode(asset.data, &why);
            if (!sound) throw BuildError(where + ": audio does not decode (" + why + ")");
            asset.entry.meta["channels"] = sound->channels;
            asset.entry.meta["frequency"] = sound->frequency;
            break;
        }
        case AssetType::Material: {
            const json doc = SourceReader::parseJson(asset.data, where);
            if (!doc.is_object() || !doc.contains("shader") || !doc["shader"].is_string()) {
                throw BuildError(where + ": material names no shader");
            }
            // The key is optional and is checked when present. A value written as 10.0 is refused,
            // because it parses as a floating-point number.
            if (doc.contains("drawOrder") && !doc["drawOrder"].is_number_integer()) {
                throw BuildError(where + ": material drawOrder is not an integer");
            }
            for (const char* table : {"colors", "vectors", "floats", "textures"}) {
                if (doc.contains(table) && !doc[table].is_object()) {
                    throw BuildError(where + ": material " + table + " is not an object");
                }
            }
            break;
        }
        case AssetType::ObjectTemplate:
            if (!SourceReader::parseJson(asset.data, where).is_object()) {
                throw BuildError(where + ": template is not a JSON object");
            }
            break;
        case AssetType::Manifest:
            throw BuildError(where + ": the manifest type is made by the builder only");
        default:
            break;
    }
}

}  // namespace

SourceAsset SourceReader::readAsset(const fs::path& root, const std::string& bundle,
                                    const nlohmann::ordered_json& item) {
    if (!item.is_object()) throw BuildError("bundle '" + bundle + "': file entry is not an object");
    const std::string file = item.value("file", std::string());
    const std::string typeName = item.value("type", std::string());
    std::string name = item.value("name", std::string());
    // The stem stands in for a missing name: "img/Icon.PNG" gives "Icon".
    if (name.empty() && !file.empty()) name = fs::path(file).stem().string();
    const std::string where = "bundle '" + bundle + "', asset '" + name + "'";
    if (name.empty()) throw BuildError("bundle '" + bundle + "': an asset has no name");
    const auto type = parseAssetType(typeName);
    if (!type) throw BuildError(where + ": unknown type '" + typeName + "'");

    SourceAsset asset;
    asset.entry.name = toLower(name);
    asset.entry.type = *type;
    // Keys not used by the reader itself become metadata; this is how a sprite's rect reaches
    // checkSprite.
    for (const auto& [key, value] : item.items()) {
        if (key != "file" && key != "name" && key != "type") asset.entry.meta[key] = json(value);
    }
    if (*type == AssetType::Sprite) {
        // Stored asset names are lower-cased, so the texture name has to be as well or findAsset
        // would miss it. Whether the texture exists is checked later, when the whole bundle has
        // been read and the sprite may stand before its texture.
        if (asset.entry.meta.contains("texture") && asset.entry.meta["texture"].is_string()) {
            asset.entry.meta["texture"] = toLower(asset.entry.meta["texture"].get<std::string>());
        }
        if (!asset.entry.meta.contains("pivot")) asset.entry.meta["pivot"] = {0.5, 0.5};
        return asset;
    }
    if (file.empty()) throw BuildError(where + ": no file given");
    asset.data = readFile(root, file);
    const std::string extension = toLower(fs::path(file).extension().string());
    // Built from the lower-cased name and extension: "img/Icon.PNG" without a name of its own is
    // stored as "data/icon.png".
    asset.entry.entry = "data/" + asset.entry.name + extension;
    checkAsset(asset, where);
    return asset;
}

}  // namespace engine
