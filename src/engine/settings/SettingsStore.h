#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

// The key-value settings store: integers, floats and strings kept in one JSON
// file. Each value keeps its type; reading a key as another type gives the
// default. Lives on the main thread.
class SettingsStore {
public:
    static constexpr const char* kFileName = "prefs.json";

    // An empty store bound to no file until open() is called.
    SettingsStore() = default;
    // Opens <dataDir>/prefs.json.
    explicit SettingsStore(const std::filesystem::path& dataDir);
    // Saves pending changes when bound to a file.
    ~SettingsStore();

    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // Binds the store to a file and loads it. A missing file gives an empty
    // store; a corrupt one is logged, renamed to <file>.corrupt and ignored.
    void open(const std::filesystem::path& file);
    const std::filesystem::path& path() const { return path_; }

    int getInt(std::string_view key, int defaultValue = 0) const;
    float getFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string getString(std::string_view key, const std::string& defaultValue = {}) const;

    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string value);

    // Called with the key after every change of a value (set, remove, clear).
    using Watcher = std::function<void(std::string_view key)>;
    struct Watchers;
    // Keeps its watcher called until it is destroyed; outliving the store is harmless.
    class Watch {
    public:
        Watch() = default;
        Watch(std::weak_ptr<Watchers> watchers, int id) : watchers_(std::move(watchers)), id_(id) {}
        Watch(Watch&& other) noexcept;
        Watch& operator=(Watch&& other) noexcept;
        ~Watch();

    private:
        std::weak_ptr<Watchers> watchers_;
        int id_ = 0;
    };
    [[nodiscard]] Watch watch(Watcher watcher);

    bool has(std::string_view key) const;
    void remove(std::string_view key);
    void clear();

    // Writes the whole store atomically: a failed write leaves the previous
    // file as it was. Returns false (and logs) on failure.
    bool save();
    bool isDirty() const { return dirty_; }

private:
    using Value = std::variant<int, float, std::string>;

    template <class T>
    T get(std::string_view key, const T& defaultValue) const;
    void set(std::string_view key, Value value);
    void load();
    void changed(std::string_view key) const;
    void setAside(const std::string& reason);

    std::filesystem::path path_;
    std::map<std::string, Value, std::less<>> values_;
    bool dirty_ = false;
    std::shared_ptr<Watchers> watchers_;
};

}  // namespace engine
