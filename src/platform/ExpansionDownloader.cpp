/*
 * Builds the expansion file's location from the storage facts and checks the disk for it, changing
 * neither.
 */
#include "platform/ExpansionDownloader.h"

#include <fmt/format.h>

#include <filesystem>

namespace city {

std::optional<std::string> ExpansionDownloader::expansionDirectory() const {
    if (!storage_.mounted) return std::nullopt;
    return fmt::format("{0}/{1}/{2}", storage_.externalStorage, kObbFolder, storage_.packageName);
}

std::string ExpansionDownloader::mainExpansionPath(const std::string& directory) const {
    // Version 7 of package a.b gives main.7.a.b.obb under the directory.
    return fmt::format("{0}/main.{1}.{2}.obb", directory, storage_.versionCode,
                       storage_.packageName);
}

std::optional<std::string> ExpansionDownloader::mainExpansionFile(
    const std::string& directory) const {
    std::string path = mainExpansionPath(directory);
    std::error_code error;
    // With the error_code overload a path that cannot be queried counts as missing instead of
    // throwing; so does a directory.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    return path;
}

}  // namespace city
