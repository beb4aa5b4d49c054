#include "engine/assets/BundleWriter.h"

#include "engine/assets/ZipWriter.h"

namespace engine {
namespace {

// Image and Vorbis data is compressed already; deflating it again only costs load time.
bool worthCompressing(AssetType type) {
    return type != AssetType::Texture && type != AssetType::SoundClip;
}

}  // namespace

bool BundleWriter::add(AssetEntry asset, Bytes data, std::string* error) {
    asset.name = toLower(std::move(asset.name));
    if (asset.type != AssetType::Sprite && asset.entry.empty()) asset.entry = "data/" + asset.name;
    const std::string name = asset.name;
    const std::string entry = asset.entry;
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
    ZipWriter zip;
    const std::string index = index_.serialize();
    zip.add(BundleIndex::kEntryName, Bytes(index.begin(), index.end()), true);
    for (const Entry& entry : entries_)
        zip.add(entry.name, entry.data, entry.compress);
    return zip.finish(error);
}

}  // namespace engine
