/*
 * Finds script source by name, either in registered script bundles or as loose files under the
 * search paths. AddBundle fills bundles_ under normalised keys, and read turns a script name into
 * such a key plus an asset name, so bundleKey and scriptLocation must agree on their spelling. A
 * name with the loose mark goes to the search paths alone; other names try their own bundle first
 * and then the base script bundles. A script that is not found is an empty optional, not an error.
 */
#include "script/LuaLoader.h"

#include <algorithm>

#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "engine/assets/TextFile.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/ReadFile.h"
#include "resources/BundleUri.h"
#include "resources/ResourceManager.h"

namespace city {
namespace {

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

std::string LuaLoader::bundleKey(const std::string& bundleName) {
    // The 4 is the length of kPrefix. The prefix is matched before lower-casing, so "Lua/X" keeps
    // it and becomes "lua/x".
    std::string key = bundleName.rfind(kPrefix, 0) == 0 ? bundleName.substr(4) : bundleName;
    return BundleUri::toLower(key);
}

std::pair<std::string, std::string> LuaLoader::scriptLocation(const std::string& fileName) {
    const std::size_t slash = fileName.rfind('/');
    // Only the directory is lower-cased; the file keeps its case. "UI/Shop/View" gives the key
    // "lua_ui_shop" and the asset "View.lua.bytes", and plain "Main" gives "lua" and
    // "Main.lua.bytes".
    std::string file = slash == std::string::npos ? fileName : fileName.substr(slash + 1);
    if (!endsWith(file, ".lua")) file += ".lua";
    std::string key = "lua";
    if (slash != std::string::npos) {
        std::string directory = BundleUri::toLower(fileName.substr(0, slash));
        std::replace(directory.begin(), directory.end(), '/', '_');
        key += "_" + directory;
    }
    return {key, file + ".bytes"};
}

std::optional<std::string> LuaLoader::looseName(const std::string& fileName) {
    // require and doFile turn "x#A" into "x#A.lua".
    static const std::string kMarkedScript = std::string(kLooseSuffix) + ".lua";
    // This longer ending must be tested first: "x#A.lua" does not end in "#A" and would otherwise
    // count as a bundled script.
    if (endsWith(fileName, kMarkedScript))
        return fileName.substr(0, fileName.size() - kMarkedScript.size()) + ".lua";
    if (!endsWith(fileName, kLooseSuffix)) return std::nullopt;
    // "X#A" names the script X.lua, as require "X#A" and DoFile do.
    std::string name = fileName.substr(0, fileName.size() - 2);
    // Both "x#A" and "x.lua#A" come out as "x.lua".
    if (!endsWith(name, ".lua")) name += ".lua";
    return name;
}

void LuaLoader::AddBundle(const std::string& bundleName, bool fromPkg) {
    engine::Ref<engine::AssetBundle> bundle = BundleUri::LoadABFromFile(bundleName, fromPkg);
    // A failed load leaves a bundle already registered under this key in place.
    if (bundle) bundles_[bundleKey(bundleName)] = bundle;
}

void LuaLoader::AddBundle() {
    auto* resources = Services::get<ResourceManager>();
    if (!resources) return;
    for (const std::string& name : resources->allManifest())
        if (name.compare(0, 4, kPrefix) == 0) AddBundle(name, false);
}

void LuaLoader::RemoveBundle(const std::string& bundleName) {
    auto found = bundles_.find(bundleKey(bundleName));
    if (found == bundles_.end()) return;
    // Unloaded while the map still holds the handle; after the erase it could not be reached from
    // here.
    if (found->second) found->second->unload(true);
    bundles_.erase(found);
}

std::optional<std::string> LuaLoader::read(const std::string& fileName) {
    // A marked name never falls back to bundles, and it is read even when beZip is off.
    if (auto loose = looseName(fileName)) return readLoose(*loose);
    if (!beZip) return std::nullopt;
    auto [key, asset] = scriptLocation(fileName);
    if (auto source = readFromBundle(key, asset)) return source;
    // The fallback looks for the bare file name, without its directory, in each base bundle that
    // is registered, and the first match wins. The script's own bundle is skipped because it was
    // just tried.
    for (const auto& own : engine::lua::BaseScripts::bundles()) {
        const std::string ownKey = bundleKey(own.name);
        if (ownKey == key) continue;
        if (auto source = readFromBundle(ownKey, asset)) return source;
    }
    return std::nullopt;
}

std::optional<std::string> LuaLoader::readFromBundle(const std::string& key,
                                                     const std::string& asset) {
    auto found = bundles_.find(key);
    if (found == bundles_.end() || !found->second) return std::nullopt;
    auto text = found->second->loadAsset<engine::TextFile>(asset, engine::AssetType::TextFile);
    if (!text) return std::nullopt;
    return text->text();
}

std::optional<std::string> LuaLoader::readLoose(const std::string& fileName) const {
    // Directories are tried in the order they were added, so an earlier one hides a file of the
    // same name in a later one.
    for (const std::string& directory : searchPaths_) {
        if (auto source = engine::lua::readCandidate(directory + "/" + fileName)) return source;
    }
    return std::nullopt;
}

}  // namespace city
