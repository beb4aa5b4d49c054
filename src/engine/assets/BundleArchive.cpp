#include "engine/assets/BundleArchive.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace engine {

std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        if (error) *error = path + ": " + std::strerror(errno);
        return std::nullopt;
    }
    const std::streamoff size = in.tellg();
    std::vector<uint8_t> bytes(size > 0 ? static_cast<size_t>(size) : 0);
    in.seekg(0);
    if (!bytes.empty() && !in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        if (error) *error = path + ": read failed";
        return std::nullopt;
    }
    return bytes;
}

std::unique_ptr<BundleArchive> BundleArchive::open(std::shared_ptr<const Bytes> bytes,
                                                   std::string* error) {
    std::string scratch;
    std::string& why = error ? *error : scratch;
    auto zip = ZipReader::open(std::move(bytes), &why);
    if (!zip) {
        why = "not a bundle archive (" + why + ")";
        return nullptr;
    }
    auto indexBytes = zip->read(BundleIndex::kEntryName, &why);
    if (!indexBytes) return nullptr;
    auto index = BundleIndex::parse(std::string(indexBytes->begin(), indexBytes->end()), &why);
    if (!index) return nullptr;
    for (const AssetEntry& asset : index->assets()) {
        if (!asset.entry.empty() && !zip->contains(asset.entry)) {
            why = "asset '" + asset.name + "' names missing entry '" + asset.entry + "'";
            return nullptr;
        }
    }
    return std::unique_ptr<BundleArchive>(new BundleArchive(std::move(zip), std::move(*index)));
}

std::unique_ptr<BundleArchive> BundleArchive::openFile(const std::string& path,
                                                       std::string* error) {
    auto bytes = readFileBytes(path, error);
    if (!bytes) return nullptr;
    return open(std::make_shared<const Bytes>(std::move(*bytes)), error);
}

bool BundleArchive::verify(std::string* error) const {
    for (const std::string& entry : zip_->entryNames()) {
        if (!zip_->verify(entry, error)) return false;
    }
    return true;
}

std::optional<BundleArchive::Bytes> BundleArchive::read(const AssetEntry& asset,
                                                        std::string* error) const {
    return zip_->read(asset.entry, error);
}

std::optional<BundleArchive::Data> BundleArchive::data(const AssetEntry& asset,
                                                       std::string* error) const {
    std::string why;
    Data data;
    if (zip_->storedView(asset.entry, data.view, &why)) return data;
    if (!why.empty()) {
        if (error) *error = why;
        return std::nullopt;
    }
    auto bytes = zip_->read(asset.entry, error);
    if (!bytes) return std::nullopt;
    data.owned = std::move(*bytes);
    return data;
}

}  // namespace engine
