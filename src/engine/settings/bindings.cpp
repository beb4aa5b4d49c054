// The script surface of the settings store.
#include <optional>
#include <string>

#include "engine/lua/Lua.h"
#include "engine/settings/SettingsBindings.h"
#include "engine/settings/SettingsStore.h"

namespace engine {
namespace {

using lua::ClassRegistry;

// Exposes one existing store to scripts as static functions, so scripts never create or own a
// store object. Each lambda keeps a copy of the raw pointer taken from prefs, which means the
// store must outlive every script call that can reach these functions.
void bindSettingsStore(ClassRegistry& classes, SettingsStore& prefs) {
    // An empty tag type: the registry needs some type to define the script class on, and no
    // function below uses an instance of it.
    struct SettingsStoreFacade {};
    SettingsStore* store = &prefs;
    // The first doc text belongs to the class and each later one to the function just before it,
    // so a new entry goes in as a pair.
    classes.define<SettingsStoreFacade>("SettingsStore")
        .doc("Settings kept by key in the data folder between runs.")
        .staticFunction("GetInt",
                        [store](const std::string& key, std::optional<int> fallback) {
                            // An empty optional becomes 0 here, so getInt is given a definite
                            // fallback in either case; a fallback of 7 passes through as 7.
                            return store->getInt(key, fallback.value_or(0));
                        })
        .doc("The integer of a key, or the default (0).", {"key", "default"})
        .staticFunction("SetInt", [store](const std::string& key, int v) { store->setInt(key, v); })
        .doc("Stores an integer under a key.", {"key", "value"})
        .staticFunction("GetFloat",
                        [store](const std::string& key, std::optional<float> fallback) {
                            return store->getFloat(key, fallback.value_or(0.0f));
                        })
        .doc("The number of a key, or the default (0).", {"key", "default"})
        .staticFunction("SetFloat",
                        [store](const std::string& key, float v) { store->setFloat(key, v); })
        .doc("Stores a number under a key.", {"key", "value"})
        .staticFunction("GetString",
                        [store](const std::string& key, std::optional<std::string> fallback) {
                            return store->getString(key, fallback.value_or(""));
                        })
        .doc("The text of a key, or the default (empty).", {"key", "default"})
        .staticFunction(
            "SetString",
            [store](const std::string& key, std::string v) { store->setString(key, std::move(v)); })
        .doc("Stores a text under a key.", {"key", "value"})
        .staticFunction("Has", [store](const std::string& key) { return store->has(key); })
        .doc("True when the key is stored.", {"key"})
        .staticFunction("Remove", [store](const std::string& key) { store->remove(key); })
        .doc("Removes a key.", {"key"})
        .staticFunction("Clear", [store] { store->clear(); })
        .doc("Removes every key.")
        .staticFunction("Save", [store] { return store->save(); })
        .doc("Writes the settings to disk now; true when written.");
}

}  // namespace

// Entry point for the host: registers the store with this state's classes. The state takes no
// ownership of the store.
void SettingsBindings::bind(lua::State& state, SettingsStore& store) {
    bindSettingsStore(state.classes(), store);
}

}  // namespace engine
