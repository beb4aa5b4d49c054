#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/AssetBundle.h"
#include "engine/lua/ScriptReader.h"
#include "engine/scene/Ref.h"

namespace city {

// Reads scripts from script bundles ("lua/..." bundles, registered under
// their name without "lua/", lower-cased). A script at A/B/c.lua is the text
// asset "c.lua.bytes" of the bundle "lua_a_b"; top-level scripts live in
// "lua". Names ending in "#A" are read as loose files instead.
class LuaLoader : public engine::lua::ScriptReader {
public:
    static constexpr const char* kPrefix = "lua/";
    static constexpr const char* kLooseSuffix = "#A";

    // Scripts come from bundles (the build's bundle mode).
    bool beZip = true;

    // Opens the bundle (downloaded copies first unless fromPkg) and registers
    // it; a missing bundle is skipped. A key already present is replaced.
    void AddBundle(const std::string& bundleName, bool fromPkg);
    // Every "lua/" bundle of the resource manager's manifest, in its order.
    void AddBundle();
    // Unloads the bundle with every asset loaded from it and forgets it.
    void RemoveBundle(const std::string& bundleName);
    // Forgets every bundle (their unloading is the caller's).
    void clearBundles() { bundles_.clear(); }

    void addSearchPath(std::string directory) { searchPaths_.push_back(std::move(directory)); }
    const std::vector<std::string>& searchPaths() const { return searchPaths_; }

    std::optional<std::string> read(const std::string& fileName) override;
    std::optional<std::string> ReadFile(const std::string& fileName) { return read(fileName); }

    // "lua/Lua_Update" -> "lua_update".
    static std::string bundleKey(const std::string& bundleName);
    // "A/B/c.lua" -> {"lua_a_b", "c.lua.bytes"}.
    static std::pair<std::string, std::string> scriptLocation(const std::string& fileName);
    // The name without its "#A" mark when it has one.
    static std::optional<std::string> looseName(const std::string& fileName);

    const std::map<std::string, engine::Ref<engine::AssetBundle>>& bundles() const {
        return bundles_;
    }

private:
    std::optional<std::string> readFromBundle(const std::string& key, const std::string& asset);
    std::optional<std::string> readLoose(const std::string& fileName) const;

    std::map<std::string, engine::Ref<engine::AssetBundle>> bundles_;
    std::vector<std::string> searchPaths_;
};

}  // namespace city
