/*
 * Reads and writes a manifest as JSON and answers dependency queries on it. parse sends each entry
 * through add, which refuses a path already present, so a lookup by path has at most one answer.
 * Those lookups go through find, a linear scan of the one list, whose order also sets the order of
 * serialize, allBundles and allDependencies.
 */
#include "engine/assets/ManifestTable.h"

#include "engine/assets/BundleIndex.h"
#include "engine/io/JsonText.h"

#include <openssl/evp.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <set>

namespace engine {

using nlohmann::json;

std::string ManifestTable::contentHash(std::span<const uint8_t> bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_md5(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        // The high half of the byte comes first, so 0xA7 becomes "a7" and the 16 bytes of an MD5
        // give 32 characters.
        text.push_back(hex[digest[i] >> 4]);
        text.push_back(hex[digest[i] & 15]);
    }
    return text;
}

std::optional<ManifestTable> ManifestTable::parse(const std::string& text, std::string* error) {
    auto fail = [error](const char* why) -> std::optional<ManifestTable> {
        if (error) *error = why;
        return std::nullopt;
    };
    const std::optional<json> parsed = io::JsonText::parse(text, nullptr);
    if (!parsed) return fail("manifest is not valid JSON");
    const json& doc = *parsed;
    if (!doc.is_object() || !doc.contains("bundles") || !doc["bundles"].is_array()) {
        return fail("manifest is not a JSON object with a bundle list");
    }
    ManifestTable table;
    for (const json& item : doc["bundles"]) {
        if (!item.is_object() || !item.contains("name") || !item["name"].is_string()) {
            return fail("manifest bundle without a name");
        }
        Bundle bundle;
        bundle.path = item["name"].get<std::string>();
        // A missing hash or dependency list counts as empty, while one that is present with the
        // wrong type, null included, fails the whole parse.
        const json hash = item.value("hash", json(""));
        const json deps = item.value("dependencies", json::array());
        if (!hash.is_string()) return fail("manifest hash is not a text");
        bundle.hash = hash.get<std::string>();
        if (!deps.is_array()) return fail("manifest dependencies are not a list");
        for (const json& dep : deps) {
            if (!dep.is_string()) return fail("manifest dependency is not a text");
            bundle.dependencies.push_back(dep.get<std::string>());
        }
        if (!table.add(std::move(bundle))) return fail("manifest lists a bundle twice");
    }
    return table;
}

std::string ManifestTable::serialize() const {
    json bundles = json::array();
    for (const Bundle& bundle : bundles_) {
        bundles.push_back(
            {{"name", bundle.path}, {"hash", bundle.hash}, {"dependencies", bundle.dependencies}});
    }
    return json{{"bundles", std::move(bundles)}}.dump(1);
}

bool ManifestTable::add(Bundle bundle) {
    if (find(bundle.path)) return false;
    bundles_.push_back(std::move(bundle));
    return true;
}

// The pointer leads into bundles_, so an add that grows the vector leaves it dangling.
const ManifestTable::Bundle* ManifestTable::find(const std::string& path) const {
    for (const Bundle& bundle : bundles_) {
        if (bundle.path == path) return &bundle;
    }
    return nullptr;
}

std::vector<std::string> ManifestTable::allBundles() const {
    std::vector<std::string> paths;
    for (const Bundle& bundle : bundles_)
        paths.push_back(bundle.path);
    return paths;
}

std::vector<std::string> ManifestTable::directDependencies(const std::string& path) const {
    const Bundle* bundle = find(path);
    return bundle ? bundle->dependencies : std::vector<std::string>{};
}

// Works through a stack of names still to visit; the reached set ends cycles and drops repeats.
// With A needing B and C, B needing C and C needing A, a call for A pops C, skips A, pops B, skips
// the second C and returns B and C.
std::vector<std::string> ManifestTable::allDependencies(const std::string& path) const {
    std::set<std::string> reached;
    std::vector<std::string> pending = directDependencies(path);
    while (!pending.empty()) {
        std::string next = std::move(pending.back());
        pending.pop_back();
        if (next == path || !reached.insert(next).second) continue;
        for (std::string& dep : directDependencies(next))
            pending.push_back(std::move(dep));
    }
    std::vector<std::string> ordered;
    // Filtering the manifest's own list gives its order and leaves out reached names that it does
    // not list.
    for (const Bundle& bundle : bundles_) {
        if (reached.count(bundle.path)) ordered.push_back(bundle.path);
    }
    return ordered;
}

// Also empty for a listed bundle that has no hash; find tells the two cases apart.
std::string ManifestTable::hash(const std::string& path) const {
    const Bundle* bundle = find(path);
    return bundle ? bundle->hash : std::string();
}

}  // namespace engine
