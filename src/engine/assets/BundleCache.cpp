/*
 * Keeps bundle files on disk, one folder per bundle and one file per key, both names escaped.
 * store writes a temporary file, renames it onto the target and only then deletes the other keys,
 * so a failed write leaves the earlier entry in place. Bundle names are lower-cased before they
 * become paths, while keys keep their case.
 */
#include "engine/assets/BundleCache.h"

#include "engine/assets/BundleArchive.h"
#include "engine/assets/BundleIndex.h"
#include "engine/io/DurableFile.h"
#include "engine/scene/Log.h"

#include <atomic>
#include <cctype>
#include <system_error>
#include <thread>

namespace engine {
namespace fs = std::filesystem;
namespace {

// Names and keys become single path components: anything but [a-z0-9._-] is
// written as %XX, so "ui/main" and "ui%2fmain" can never meet.
std::string escape(const std::string& text) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        // c is unsigned because isalnum is undefined for negative values and the shift below must
        // give an index from 0 to 15. A slash, 0x2f, becomes %2f; the percent sign is escaped too,
        // as %25.
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    // Both pass the character test above, yet as path parts they would mean the folder itself or
    // its parent; ".." becomes "%2e.".
    if (out == "." || out == "..") out = "%2e" + out.substr(1);
    return out;
}

}  // namespace

BundleCache::BundleCache(fs::path directory) : directory_(std::move(directory)) {}

std::string BundleCache::versionKey(uint32_t version) {
    return "v" + std::to_string(version);
}

bool BundleCache::usable(const std::string& bundle, const std::string& key) {
    return !bundle.empty() && !key.empty();
}

fs::path BundleCache::folderOf(const std::string& bundle) const {
    return directory_ / escape(toLower(bundle));
}

fs::path BundleCache::pathOf(const std::string& bundle, const std::string& key) const {
    return folderOf(bundle) / escape(key);
}

bool BundleCache::contains(const std::string& bundle, const std::string& key) const {
    if (!usable(bundle, key)) return false;
    std::error_code ec;
    // With the error code overload, a missing folder or a failing lookup counts as absent instead
    // of throwing.
    return fs::is_regular_file(pathOf(bundle, key), ec);
}

std::optional<BundleCache::Bytes> BundleCache::load(const std::string& bundle,
                                                    const std::string& key) const {
    if (!contains(bundle, key)) return std::nullopt;
    // Another thread's store may delete the file after the check; the read then returns none.
    return readFileBytes(pathOf(bundle, key).string(), nullptr);
}

bool BundleCache::store(const std::string& bundle, const std::string& key, const Bytes& bytes) {
    // Shared by all caches of the process, so two instances on the same directory also get
    // different temporary names.
    static std::atomic<unsigned> counter{0};
    if (!usable(bundle, key)) {
        log::error("BundleCache: cannot store bundle '{}' under key '{}': both must be named",
                   bundle, key);
        return false;
    }
    const fs::path target = pathOf(bundle, key);
    std::error_code ec;
    // Has to be asked before create_directories, after which the folder would seem to have been
    // there all along.
    const bool folderExisted = fs::is_directory(target.parent_path(), ec);
    fs::create_directories(target.parent_path(), ec);
    // A folder made for this entry alone goes again when the entry fails.
    auto dropNewFolder = [&] {
        std::error_code ignored;
        // fs::remove deletes a directory only when it is empty, so files another thread has put
        // there meanwhile survive.
        if (!folderExisted) fs::remove(target.parent_path(), ignored);
    };
    // A unique temporary name: two threads storing the same bundle never share one.
    fs::path temp =
        target.parent_path() /
        (".partial-" + std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id())) +
         "-" + std::to_string(counter++));
    std::string why;
    const std::string_view contents(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!io::DurableFile::write(temp, contents, &why)) {
        fs::remove(temp, ec);
        dropNewFolder();
        log::error("BundleCache: cannot write {}: {}", temp.string(), why);
        return false;
    }
    // Source and target share a folder, so the rename stays on one file system and replaces an
    // existing target in one step.
    fs::rename(temp, target, ec);
    if (ec) {
        // Read before the clean-up below reuses the error code.
        why = ec.message();
        fs::remove(temp, ec);
        dropNewFolder();
        log::error("BundleCache: cannot store {}: {}", target.string(), why);
        return false;
    }
    io::DurableFile::syncFolder(target.parent_path());
    for (const auto& item : fs::directory_iterator(target.parent_path(), ec)) {
        const std::string file = item.path().filename().string();
        // Other threads' temporary files are spared, as they may still be being written. Storing
        // v3 beside v2 leaves only v3.
        if (item.path() != target && file.rfind(".partial-", 0) != 0) fs::remove(item.path(), ec);
    }
    return true;
}

void BundleCache::remove(const std::string& bundle) {
    if (bundle.empty()) return;
    std::error_code ec;
    fs::remove_all(folderOf(bundle), ec);
}

void BundleCache::clear() {
    std::error_code ec;
    fs::remove_all(directory_, ec);
}

}  // namespace engine
