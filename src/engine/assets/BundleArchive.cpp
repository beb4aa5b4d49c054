/*
 * Opens a bundle from memory or from a file and reads its assets. openFile loads the bytes and
 * hands them to open, which runs check and turns exceptions into an error text. check accepts the
 * bundle only if the zip opens, the index parses and the entries it names exist; damage inside an
 * entry is left for verify or a later read to find.
 */
#include "engine/assets/BundleArchive.h"

#include <exception>
#include <new>

#include "engine/io/InputFile.h"

namespace engine {

std::optional<std::vector<uint8_t>> readFileBytes(const std::string& path, std::string* error) {
    return io::InputFile::readBytes(path, error);
}

std::unique_ptr<BundleArchive> BundleArchive::open(std::shared_ptr<const Bytes> bytes,
                                                   std::string* error) {
    std::string scratch;
    // error may be null; the scratch string lets check write its reason without testing for that.
    std::string& why = error ? *error : scratch;
    try {
        return check(std::move(bytes), why);
    } catch (const std::exception& e) {
        why = std::string("bundle archive cannot be read: ") + e.what();
    }
    return nullptr;
}

std::unique_ptr<BundleArchive> BundleArchive::check(std::shared_ptr<const Bytes> bytes,
                                                    std::string& why) {
    auto zip = ZipReader::open(std::move(bytes), &why);
    if (!zip) {
        why = "not a bundle archive (" + why + ")";
        return nullptr;
    }
    auto indexBytes = zip->read(BundleIndex::kEntryName, &why, kMaxIndexBytes);
    if (!indexBytes) return nullptr;
    auto index = BundleIndex::parse(std::string(indexBytes->begin(), indexBytes->end()), &why);
    if (!index) return nullptr;
    for (const AssetEntry& asset : index->assets()) {
        // An empty entry belongs to an asset without data of its own, so there is nothing to look
        // for.
        if (!asset.entry.empty() && !zip->contains(asset.entry)) {
            why = "asset '" + asset.name + "' names missing entry '" + asset.entry + "'";
            return nullptr;
        }
    }
    // The constructor is private, which rules out std::make_unique.
    return std::unique_ptr<BundleArchive>(new BundleArchive(std::move(zip), std::move(*index)));
}

std::unique_ptr<BundleArchive> BundleArchive::openFile(const std::string& path,
                                                       std::string* error) {
    std::optional<Bytes> bytes;
    try {
        bytes = readFileBytes(path, error);
    } catch (const std::bad_alloc&) {
        if (error) *error = "out of memory";
    }
    if (!bytes) {
        // Callers name the path themselves; keep the reason alone.
        if (error && error->starts_with(path + ": ")) error->erase(0, path.size() + 2);
        return nullptr;
    }
    return open(std::make_shared<const Bytes>(std::move(*bytes)), error);
}

bool BundleArchive::verify(std::string* error) const {
    for (const std::string& entry : zip_->entryNames()) {
        // Stops at the first entry that fails, so error describes that one alone.
        if (!zip_->verify(entry, error, kMaxAssetBytes)) return false;
    }
    return true;
}

std::optional<BundleArchive::Bytes> BundleArchive::read(const AssetEntry& asset,
                                                        std::string* error) const {
    // An entry within the size limit can still be too big for the memory left; that becomes an
    // ordinary failed read.
    try {
        return zip_->read(asset.entry, error, kMaxAssetBytes);
    } catch (const std::bad_alloc&) {
        if (error) *error = asset.entry + ": out of memory";
    }
    return std::nullopt;
}

std::optional<BundleArchive::Data> BundleArchive::data(const AssetEntry& asset,
                                                       std::string* error) const {
    std::string why;
    Data data;
    // Three outcomes: true fills the view; false with a reason is a real failure; false with why
    // still empty means there is no plain copy to point at, and the entry is read into a buffer
    // instead.
    if (zip_->storedView(asset.entry, data.view, &why)) return data;
    if (!why.empty()) {
        if (error) *error = why;
        return std::nullopt;
    }
    auto bytes = read(asset, error);
    if (!bytes) return std::nullopt;
    // The view stays unset here, which makes Data::bytes() fall back on owned.
    data.owned = std::move(*bytes);
    return data;
}

}  // namespace engine
