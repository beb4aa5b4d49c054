/*
 * Reads, checks and writes a bundle's index.json. parse gives up at the first problem: it checks
 * the outer fields, turns each item into an AssetEntry and adds it, and tests the sprites only
 * once all entries are in, since a sprite may be listed before its texture. Names are lower-cased
 * when added and when looked up. Fields other than name, type and entry travel in meta, which
 * serialize writes back out.
 */
#include "engine/assets/BundleIndex.h"

#include <algorithm>
#include <cctype>

#include "engine/io/JsonText.h"

namespace engine {
namespace {

using nlohmann::json;

// Checks only the count and that each element is a number, not its range: [0, 0, -1, 16] passes as
// a rect, [0, 0, 16] does not.
bool isNumberArray(const json& value, size_t size) {
    return value.is_array() && value.size() == size &&
           std::all_of(value.begin(), value.end(), [](const json& v) { return v.is_number(); });
}

// Checks what a sprite needs beyond the common fields.
std::optional<std::string> checkSprite(const AssetEntry& sprite, const BundleIndex& index) {
    // A missing key yields a null value, which fails the type test below, so absent and wrongly
    // typed fields share one error; rect works the same way.
    const json& texture = sprite.meta.value("texture", json());
    if (!texture.is_string()) return "sprite '" + sprite.name + "' names no texture";
    const AssetEntry* target = index.find(texture.get<std::string>());
    if (!target || target->type != AssetType::Texture) {
        return "sprite '" + sprite.name + "' names texture '" + texture.get<std::string>() +
               "' that the bundle does not hold";
    }
    if (!isNumberArray(sprite.meta.value("rect", json()), 4)) {
        return "sprite '" + sprite.name + "' has no rect [x, y, width, height]";
    }
    // The pivot is optional: the centre stands in for a missing one, but only for this check, and
    // is not written to meta.
    if (!isNumberArray(sprite.meta.value("pivot", json::array({0.5, 0.5})), 2)) {
        return "sprite '" + sprite.name + "' has a bad pivot";
    }
    return std::nullopt;
}

std::optional<AssetEntry> parseEntry(json& item, std::string* error) {
    // The order of the tests matters: operator[] throws on a number or string, and on a non-const
    // object it would insert a missing key as null.
    if (!item.is_object() || !item.contains("name") || !item["name"].is_string() ||
        !item.contains("type") || !item["type"].is_string()) {
        *error = "asset without a name or type";
        return std::nullopt;
    }
    AssetEntry entry;
    entry.name = toLower(item["name"].get<std::string>());
    const auto type = parseAssetType(item["type"].get<std::string>());
    if (!type) {
        *error =
            "asset '" + entry.name + "' has unknown type '" + item["type"].get<std::string>() + "'";
        return std::nullopt;
    }
    entry.type = *type;
    if (item.contains("entry")) {
        if (!item["entry"].is_string()) {
            *error = "asset '" + entry.name + "' has a bad entry";
            return std::nullopt;
        }
        entry.entry = item["entry"].get<std::string>();
    }
    // Only sprites may go without an entry; an empty string counts as none.
    if (entry.type != AssetType::Sprite && entry.entry.empty()) {
        *error = "asset '" + entry.name + "' has no entry";
        return std::nullopt;
    }
    for (auto& [key, value] : item.items()) {
        // Values are moved out of the parsed document, so item must not be read for them
        // afterwards.
        if (key != "name" && key != "type" && key != "entry") entry.meta[key] = std::move(value);
    }
    return entry;
}

}  // namespace

std::string toLower(std::string text) {
    // Takes unsigned char because tolower is undefined for negative values, which bytes above 0x7F
    // would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The pointer leads into assets_, and a later add may reallocate the vector and leave it dangling.
const AssetEntry* BundleIndex::find(const std::string& name) const {
    const std::string key = toLower(name);
    for (const AssetEntry& entry : assets_) {
        if (entry.name == key) return &entry;
    }
    return nullptr;
}

bool BundleIndex::add(AssetEntry entry) {
    entry.name = toLower(std::move(entry.name));
    // A linear search for each addition, so building an index takes time quadratic in its asset
    // count.
    if (find(entry.name)) return false;
    assets_.push_back(std::move(entry));
    return true;
}

std::optional<BundleIndex> BundleIndex::parse(const std::string& text, std::string* error) {
    std::string scratch;
    std::string& why = error ? *error : scratch;
    std::string problem;
    std::optional<json> parsed = io::JsonText::parse(text, &problem);
    if (!parsed) {
        why = "index.json is not a JSON object (" + problem + ")";
        return std::nullopt;
    }
    json& doc = *parsed;
    if (!doc.is_object()) {
        why = "index.json is not a JSON object";
        return std::nullopt;
    }
    // Compared as JSON values, so the number 1 matches but the string "1" does not.
    if (!doc.contains("format") || doc["format"] != kFormat) {
        why = "index.json has an unsupported format";
        return std::nullopt;
    }
    if (!doc.contains("bundle") || !doc["bundle"].is_string() || !doc.contains("assets") ||
        !doc["assets"].is_array()) {
        why = "index.json lacks the bundle name or the asset list";
        return std::nullopt;
    }
    BundleIndex index(toLower(doc["bundle"].get<std::string>()));
    for (json& item : doc["assets"]) {
        auto entry = parseEntry(item, &why);
        if (!entry) return std::nullopt;
        // Copied for the error text, because the entry is moved from on the next line.
        const std::string name = entry->name;
        if (!index.add(std::move(*entry))) {
            why = "asset name '" + name + "' is used twice";
            return std::nullopt;
        }
    }
    for (const AssetEntry& entry : index.assets_) {
        if (entry.type != AssetType::Sprite) continue;
        if (auto problem = checkSprite(entry, index)) {
            why = *problem;
            return std::nullopt;
        }
    }
    return index;
}

std::string BundleIndex::serialize() const {
    json assets = json::array();
    for (const AssetEntry& entry : assets_) {
        // Starts from meta so that the real name and type overwrite any keys of the same name in
        // it.
        json item = entry.meta;
        item["name"] = entry.name;
        item["type"] = assetTypeName(entry.type);
        // Left out when empty, which parseEntry reads back as an empty entry.
        if (!entry.entry.empty()) item["entry"] = entry.entry;
        assets.push_back(std::move(item));
    }
    const json doc = {{"format", kFormat}, {"bundle", bundleName_}, {"assets", std::move(assets)}};
    // Indents by one space; dump throws a type_error if a string is not valid UTF-8.
    return doc.dump(1);
}

}  // namespace engine
