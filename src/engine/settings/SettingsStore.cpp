/*
 * Keeps typed settings in a sorted map in memory and mirrors them to one JSON file. Opening a file
 * replaces the map with what load() accepts; content that cannot be used is renamed out of the
 * way, and the store starts empty. Setters change only the map, mark it dirty and notify the
 * watchers; the disk is touched by save(), which the destructor also calls for pending changes.
 * Watchers live in a shared block that each Watch handle refers to weakly, so handle and store can
 * end in either order.
 */
#include "engine/settings/SettingsStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <utility>
#include <vector>

#include "engine/io/DurableFile.h"
#include "engine/io/InputFile.h"
#include "engine/io/JsonText.h"
#include "engine/scene/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool fitsInt(const json& value) {
    // Large unsigned values need their own branch: read as int64, 18446744073709551615 would turn
    // into -1 and pass the range test below.
    if (value.is_number_unsigned()) {
        return value.get<std::uint64_t>() <=
               static_cast<std::uint64_t>(std::numeric_limits<int>::max());
    }
    auto n = value.get<std::int64_t>();
    return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max();
}

bool fitsFloat(const json& value) {
    // A value such as 1e39 is beyond float's range, and casting it would be undefined, so load()
    // has to ask this first.
    return std::fabs(value.get<double>()) <= std::numeric_limits<float>::max();
}

json toJson(int value) {
    return value;
}
json toJson(const std::string& value) {
    return value;
}

// Stores the float's shortest decimal form so the file reads "0.1", not the
// double nearest to 0.1f; it still reads back as the same float.
json toJson(float value) {
    char text[32];
    auto result = std::to_chars(text, text + sizeof text, value);
    // Returning a double keeps the JSON number a float: 1.0f becomes the text "1" but is stored as
    // 1.0, so load() does not take it for an int.
    return std::strtod(std::string(text, result.ptr).c_str(), nullptr);
}

}  // namespace

SettingsStore::SettingsStore(const fs::path& dataDir) {
    open(dataDir / kFileName);
}

// A store bound to no file is memory only; nothing to save.
SettingsStore::~SettingsStore() {
    // A failed save here is only logged; callers that need the result have to call save()
    // themselves.
    if (dirty_ && !path_.empty()) save();
}

// Replaces everything held for the previous file, unsaved changes included, and does not notify
// watchers.
void SettingsStore::open(const fs::path& file) {
    path_ = file;
    values_.clear();
    dirty_ = false;
    load();
}

void SettingsStore::load() {
    std::error_code ec;
    if (!fs::exists(path_, ec)) return;
    // Only a regular file can be ours to set aside; anything else is left alone.
    if (!fs::is_regular_file(path_, ec)) {
        log::error("prefs: {} is not a file; starting with no settings", path_.string());
        return;
    }
    const auto size = fs::file_size(path_, ec);
    // On failure file_size() returns the largest possible value, so without the test of ec an
    // unreadable size would count as an oversized file.
    if (!ec && size > kMaxFileBytes) {
        return setAside("larger than the " + std::to_string(kMaxFileBytes) + " bytes it may have");
    }
    std::string problem;
    std::optional<std::string> text = io::InputFile::readText(path_, &problem, kMaxFileBytes);
    if (!text) {
        log::error("prefs: cannot read {}; starting with no settings", problem);
        return;
    }
    // Checked before parsing, so text nested too deeply never reaches the parser.
    if (!io::JsonText::withinDepth(*text, io::JsonText::kMaxDepth, &problem)) {
        return setAside(problem);
    }
    std::optional<json> doc = io::JsonText::parse(*text, nullptr);
    if (!doc) return setAside("not valid JSON");
    if (!doc->is_object()) return setAside("not a JSON object");
    for (auto& [key, value] : doc->items()) {
        // The JSON number kind decides the stored type: 3 becomes an int, 3.0 a float. An integer
        // outside int's range, such as 3000000000, is ignored rather than turned into a float.
        if (value.is_number_integer() && fitsInt(value)) {
            values_.emplace(key, value.get<int>());
        } else if (value.is_number_float() && fitsFloat(value)) {
            values_.emplace(key, static_cast<float>(value.get<double>()));
        } else if (value.is_string()) {
            values_.emplace(key, value.get<std::string>());
        } else {
            // An array or object by its kind only: its dump would walk all of it.
            log::warning(
                "prefs: ignoring setting \"{}\" of unsupported value {}", key,
                value.is_primitive() ? value.dump() : std::string("(") + value.type_name() + ")");
        }
    }
}

void SettingsStore::setAside(const std::string& reason) {
    fs::path aside = path_;
    aside += ".corrupt";
    std::error_code ec;
    // The store stays bound to path_, so the next save() writes a new file there.
    fs::rename(path_, aside, ec);
    if (ec) {
        log::error("prefs: corrupt settings file {} ({}); cannot set it aside: {}", path_.string(),
                   reason, ec.message());
        return;
    }
    log::error("prefs: corrupt settings file {} ({}); moved to {}, starting with no settings",
               path_.string(), reason, aside.string());
}

template <class T>
T SettingsStore::get(std::string_view key, const T& defaultValue) const {
    auto it = values_.find(key);
    if (it == values_.end()) return defaultValue;
    // No conversion between types: after setInt("volume", 3), getFloat("volume", 0.5f) returns
    // 0.5.
    const T* value = std::get_if<T>(&it->second);
    return value ? *value : defaultValue;
}

int SettingsStore::getInt(std::string_view key, int defaultValue) const {
    return get(key, defaultValue);
}

float SettingsStore::getFloat(std::string_view key, float defaultValue) const {
    return get(key, defaultValue);
}

std::string SettingsStore::getString(std::string_view key, const std::string& defaultValue) const {
    return get(key, defaultValue);
}

// Marks the store dirty and notifies even when the new value equals the old one. The value is
// stored before watchers run, so they can read it back.
void SettingsStore::set(std::string_view key, Value value) {
    auto it = values_.find(key);
    if (it == values_.end()) {
        values_.emplace(std::string(key), std::move(value));
    } else {
        it->second = std::move(value);
    }
    dirty_ = true;
    changed(key);
}

void SettingsStore::setInt(std::string_view key, int value) {
    set(key, value);
}
void SettingsStore::setFloat(std::string_view key, float value) {
    set(key, value);
}
void SettingsStore::setString(std::string_view key, std::string value) {
    set(key, std::move(value));
}

bool SettingsStore::has(std::string_view key) const {
    return values_.find(key) != values_.end();
}

void SettingsStore::remove(std::string_view key) {
    auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    dirty_ = true;
    changed(key);
}

void SettingsStore::clear() {
    if (values_.empty()) return;
    // The keys are copied because the map is emptied before the first watcher runs; each watcher
    // sees the store already cleared.
    std::vector<std::string> keys;
    for (const auto& [key, value] : values_)
        keys.push_back(key);
    values_.clear();
    dirty_ = true;
    for (const std::string& key : keys)
        changed(key);
}

struct SettingsStore::Watchers {
    std::map<int, std::shared_ptr<Watcher>> byId;
    // Ids start at 1, which leaves 0 for a Watch that holds nothing.
    int next = 1;
};

SettingsStore::Watch::Watch(Watch&& other) noexcept
    : watchers_(std::move(other.watchers_)), id_(std::exchange(other.id_, 0)) {}

SettingsStore::Watch& SettingsStore::Watch::operator=(Watch&& other) noexcept {
    if (this != &other) {
        // Takes over the old registration and ends it when this block closes.
        Watch dropped(std::move(*this));
        watchers_ = std::move(other.watchers_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

SettingsStore::Watch::~Watch() {
    // The lock fails once the store is gone, and then there is nothing to unregister.
    if (auto watchers = watchers_.lock()) watchers->byId.erase(id_);
}

SettingsStore::Watch SettingsStore::watch(Watcher watcher) {
    if (!watchers_) watchers_ = std::make_shared<Watchers>();
    const int id = watchers_->next++;
    watchers_->byId.emplace(id, std::make_shared<Watcher>(std::move(watcher)));
    return Watch(watchers_, id);
}

void SettingsStore::changed(std::string_view key) const {
    if (!watchers_ || watchers_->byId.empty()) return;
    // A watcher may add or drop watches while it runs.
    std::vector<std::shared_ptr<Watcher>> current;
    for (const auto& [id, watcher] : watchers_->byId)
        current.push_back(watcher);
    for (const auto& watcher : current)
        (*watcher)(key);
}

bool SettingsStore::save() {
    if (path_.empty()) {
        log::error("prefs: save without a settings file");
        return false;
    }
    json doc = json::object();
    // Built from the map alone, so entries that load() ignored are not written back.
    for (auto& entry : values_) {
        std::visit([&](const auto& v) { doc[entry.first] = toJson(v); }, entry.second);
    }
    std::error_code ec;
    if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);

    // The temporary file sits in the same folder, so the rename stays within one file system and
    // replaces the old file in one step.
    fs::path temp = path_;
    temp += ".tmp";
    std::string error;
    if (!io::DurableFile::write(temp, doc.dump(2) + "\n", &error)) {
        log::error("prefs: cannot write {}: {}", temp.string(), error);
        if (fs::is_regular_file(temp, ec)) fs::remove(temp, ec);
        return false;
    }
    fs::rename(temp, path_, ec);
    if (ec) {
        log::error("prefs: cannot replace {}: {}", path_.string(), ec.message());
        fs::remove(temp, ec);
        return false;
    }
    io::DurableFile::syncFolder(path_.parent_path());
    // Cleared only after the rename succeeded; after a failure the store stays dirty and the
    // destructor tries again.
    dirty_ = false;
    return true;
}

}  // namespace engine
