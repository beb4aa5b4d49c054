// The script surface of the resources.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/startup/Manager.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/gui/Element.h"
#include "engine/lua/Lua.h"
#include "resources/BundleUri.h"
#include "resources/ExUIPackage.h"
#include "resources/ObjectArray.h"
#include "resources/ResourceBindings.h"
#include "resources/ResourceManager.h"
#include "resources/TextTables.h"

namespace city {
namespace {

using engine::Ref;
using engine::lua::callback;
using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;

// A script's load callback gets (bundle, objects); a failed load drops it
// uncalled (native callbacks hear of the failure, scripts do not).
LoadCallback scriptLoad(std::optional<LuaFunction> func) {
    auto script = callback<Ref<engine::AssetBundle>, ObjectArray>(std::move(func));
    if (!script) return {};
    return [script](Ref<engine::AssetBundle> bundle, const LoadedObjects* objects,
                    const std::string&) {
        if (objects) script(bundle, ObjectArray{objects});
    };
}

char markOf(const std::string& text) {
    if (text.size() != 1)
        throw std::invalid_argument("a mark is one character, not '" + text + "'");
    return text[0];
}

void bindResourceManager(ClassRegistry& classes) {
    classes.define<ResourceManager>("ResourceManager")
        .doc("Loads bundles and their assets by short name, merging requests for the same bundle.")
        .base<Manager>()
        .method("Initialize",
                [](ResourceManager& r, const std::string& name, std::optional<LuaFunction> done) {
                    r.Initialize(name, callback<>(std::move(done)));
                })
        .doc("Loads the manifest bundle; calls back when it is ready.", {"manifestName", "onReady"})
        .property("assetBundleManifest", &ResourceManager::assetBundleManifest)
        .doc("The loaded manifest, or nil.")
        .method("LoadPrefab",
                [](ResourceManager& r, const std::string& uri, std::optional<LuaFunction> func) {
                    r.LoadPrefab(uri, callback<Ref<engine::Object>>(std::move(func)));
                })
        .doc(
            "Loads assets of a bundle (one, several, or all of it); calls back with the bundle and "
            "the loaded objects.",
            {"bundle", "assets", "callback"})
        .method("LoadPrefab",
                [](ResourceManager& r, const std::string& abName, std::vector<std::string> names,
                   std::optional<LuaFunction> func) {
                    r.LoadPrefab(abName, std::move(names), scriptLoad(std::move(func)));
                })
        .method("LoadPrefab",
                [](ResourceManager& r, const std::string& abName, const std::string& name,
                   std::optional<LuaFunction> func) {
                    r.LoadPrefab(abName, std::vector<std::string>{name},
                                 scriptLoad(std::move(func)));
                })
        .method("LoadMaterial",
                [](ResourceManager& r, const std::string& uri, engine::Material& mat,
                   std::optional<LuaFunction> func) {
                    r.LoadMaterial(uri, mat, callback<Ref<engine::Material>>(std::move(func)));
                })
        .doc(
            "Makes a material from a template with the texture at a bundle address; calls back "
            "with it.",
            {"uri", "material", "callback"})
        .method("UnloadAssetBundle",
                [](ResourceManager& r, const std::string& name, std::optional<bool> thorough) {
                    r.UnloadAssetBundle(name, thorough.value_or(false));
                })
        .doc("Unloads a bundle, destroying its loaded assets when asked.",
             {"bundle", "destroyAssets"})
        .method("GetRealAssetPath", &ResourceManager::GetRealAssetPath)
        .doc("The bundle path a short name stands for, or nil.", {"shortName"})
        .method("Load", &ResourceManager::Load)
        .doc("An asset loaded at once by its bundle address, or nil.", {"uri"});
}

void bindUtil(ClassRegistry& classes) {
    classes.extend<Util>()
        .staticFunction("ParseBundleAssetURI",
                        [](const std::string& uri) {
                            std::string bundle, asset;
                            BundleUri::ParseBundleAssetURI(uri, bundle, asset);
                            return std::make_tuple(bundle, asset);
                        })
        .doc("Splits a bundle address (bundle@asset, or a web address) into its parts.",
             {"uri", "bundleName", "verCode", "url"})
        // (uri, bundle, asset, subMark): the out-parameter form, always '@' and '$'.
        .staticFunction("ParseBundleAssetURI",
                        [](const std::string& uri, std::optional<std::string>,
                           std::optional<std::string>, std::optional<std::string>) {
                            const BundleAssetName name = BundleUri::ParseBundleAssetURI(uri);
                            return std::make_tuple(name.bundle, name.asset, name.subAsset);
                        })
        .staticFunction("GetBundleAssetURI",
                        [](const std::string& uri, std::optional<std::string> mark) {
                            return BundleUri::GetBundleAssetURI(uri, markOf(mark.value_or("@")));
                        })
        .doc("The bundle address of an asset in a bundle.", {"bundle", "asset"})
        .staticFunction("HasExABFile",
                        [](const std::string& uri, std::optional<std::string> mark,
                           std::optional<std::string> subMark) {
                            return BundleUri::HasExABFile(uri, markOf(mark.value_or("@")),
                                                          markOf(subMark.value_or("$")));
                        })
        .doc("True when an extra bundle file exists in the data directory.",
             {"bundle", "verCode", "url"})
        .staticFunction("GetABFileURI", &BundleUri::GetABFileURI)
        .doc("The file address a bundle is read from.", {"bundle"})
        .staticFunction("LoadABFromFile",
                        [](const std::string& name, std::optional<bool> fromPkg) {
                            return BundleUri::LoadABFromFile(name, fromPkg.value_or(false));
                        })
        .doc("Opens a bundle file at once, from the package when asked; nil when it cannot.",
             {"bundle", "fromPackage"})
        .staticFunction("GetLanguage",
                        [](const std::string& uri, std::optional<LuaFunction> func) {
                            TextTables::GetLanguage(uri, callback<>(std::move(func)));
                        })
        .doc("Reads a language's text table; calls back when done.", {"language", "onLoaded"})
        .staticFunction("GetjsonFile",
                        [](const std::string& uri, std::optional<LuaFunction> func) {
                            TextTables::GetjsonFile(uri,
                                                    callback<const std::string&>(std::move(func)));
                        })
        .doc("Reads a JSON file of the package; calls back with its text.", {"name", "onLoaded"})
        .staticProperty("loadFinish", [] { return TextTables::loadFinish; })
        .doc("True once the text tables are loaded.");
}

void bindExUIPackage(ClassRegistry& classes) {
    classes.define<ExUIPackage>("ExUIPackage")
        .doc(
            "Adds UI packages from local bundles (\"ui/\" + name, resources in name + \"_res\"), "
            "creates objects from them and removes them by a count of created objects.")
        .staticFunction("AddPackage",
                        [](const std::string& fileName, std::optional<bool> hasRes) {
                            ExUIPackage::AddPackage(fileName, hasRes.value_or(true));
                        })
        .doc("Adds the package from its bundles; failures are logged.", {"fileName", "hasRes"})
        .staticFunction("IsLoaded", &ExUIPackage::IsLoaded)
        .doc("True when the toolkit has a package of that name.", {"pkgName"})
        .staticFunction("CreateObject", &ExUIPackage::CreateObject)
        .doc("A new object of the package, counted; nil when there is no such item.",
             {"pkgName", "resName"})
        .staticFunction("RemovePackage",
                        [](const std::string& pkgName, std::optional<bool> clear) {
                            return ExUIPackage::RemovePackage(pkgName, clear.value_or(false));
                        })
        .doc(
            "Counts one object down and removes the package when none is left (at once with "
            "clear); false when it stays.",
            {"pkgName", "clear"})
        .staticFunction("RemovePackageAll",
                        [](std::optional<std::vector<std::string>> ignores,
                           std::optional<bool> allowDestroyingAssets) {
                            ExUIPackage::RemovePackageAll(
                                ignores.value_or(std::vector<std::string>{}),
                                allowDestroyingAssets.value_or(false));
                        })
        .doc("Removes every package but the listed ones and those named with \"&res\".",
             {"ignores", "allowDestroyingAssets"})
        .staticFunction("Retain", &ExUIPackage::Retain)
        .doc("Counts one more object of the package.", {"pkgName"})
        .staticFunction("Release", &ExUIPackage::Release)
        .doc("Counts one object less; true when none is left.", {"pkgName"});
}

}  // namespace

void ResourceBindings::bind(engine::lua::State& state) {
    ClassRegistry& classes = state.classes();
    bindResourceManager(classes);
    bindUtil(classes);
    bindExUIPackage(classes);
}

}  // namespace city
