#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// Downloaded bundle files kept on disk, keyed by bundle name and either a
// version ("v12", see versionKey) or the manifest's content hash. One file per
// name and key under the cache directory; writes are atomic, and storing a new
// key for a name drops the older ones. An empty name or key names no entry:
// it is never found, stored or removed (it would stand for the whole cache or
// a bundle's folder).
class BundleCache {
public:
    using Bytes = std::vector<uint8_t>;

    explicit BundleCache(std::filesystem::path directory);

    static std::string versionKey(uint32_t version);

    bool contains(const std::string& bundle, const std::string& key) const;
    std::optional<Bytes> load(const std::string& bundle, const std::string& key) const;
    // False (cache unchanged) when the file could not be written.
    bool store(const std::string& bundle, const std::string& key, const Bytes& bytes);
    // Drops every key of the bundle.
    void remove(const std::string& bundle);
    void clear();

    std::filesystem::path pathOf(const std::string& bundle, const std::string& key) const;
    const std::filesystem::path& directory() const { return directory_; }

private:
    static bool usable(const std::string& bundle, const std::string& key);
    std::filesystem::path folderOf(const std::string& bundle) const;

    std::filesystem::path directory_;
};

}  // namespace engine
