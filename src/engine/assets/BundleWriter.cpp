#include "engine/assets/BundleWriter.h"

#include "engine/assets/ZipWriter.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

// Image and Vorbis data is compressed already; deflating it again only costs load time.
bool worthCompressing(AssetType type) {
    return type != AssetType::Texture && type != AssetType::SoundClip;
}

// Zip entry names end at a NUL and refuse other control characters, and the
// index is JSON, which holds only valid UTF-8: anything else would give a
// bundle that does not open, or no bundle at all.
bool printableUtf8(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    try {
        nlohmann::json(text).dump();
        return true;
    } catch (const nlohmann::json::type_error&) {
        return false;
    }
}

}  // namespace

bool BundleWriter::add(AssetEntry asset, Bytes data, std::string* error) {
    asset.name = toLower(std::move(asset.name));
    if (asset.type != AssetType::Sprite && asset.entry.empty()) asset.entry = "data/" + asset.name;
    const std::string name = asset.name;
    const std::string entry = asset.entry;
    if (!printableUtf8(name) || !printableUtf8(entry)) {
        if (error)
            *error = "asset name or entry is not printable UTF-8 in bundle '" +
                     index_.bundleName() + "'";
        return false;
    }
    const bool compress = worthCompressing(asset.type);
    if (!index_.add(std::move(asset))) {
        if (error)
            *error =
                "asset name '" + name + "' is used twice in bundle '" + index_.bundleName() + "'";
        return false;
    }
    if (!entry.empty()) entries_.push_back({entry, std::move(data), compress});
    return true;
}

BundleWriter::Bytes BundleWriter::finish(std::string* error) const {
    if (!printableUtf8(index_.bundleName())) {
        if (error) *error = "bundle name is not printable UTF-8";
        return {};
    }
    ZipWriter zip;
    const std::string index = index_.serialize();
    zip.add(BundleIndex::kEntryName, Bytes(index.begin(), index.end()), true);
    for (const Entry& entry : entries_)
        zip.add(entry.name, entry.data, entry.compress);
    return zip.finish(error);
}

}  // namespace engine
