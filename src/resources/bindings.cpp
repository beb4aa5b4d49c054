// The script surface of the resources.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/Manager.h"
#include "core/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleManifest.h"
#include "engine/assets/Material.h"
#include "engine/assets/TextFile.h"
#include "engine/assets/Texture.h"
#include "engine/lua/Lua.h"
#include "resources/BundleUri.h"
#include "resources/ResourceBindings.h"
#include "resources/ResourceManager.h"
#include "resources/TextTables.h"

namespace city {
namespace {

using engine::Ref;
using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;

LuaFunction orNone(std::optional<LuaFunction> func) {
    return func ? std::move(*func) : LuaFunction();
}

char markOf(const std::string& text) {
    if (text.size() != 1)
        throw std::invalid_argument("a mark is one character, not '" + text + "'");
    return text[0];
}

void bindAssets(ClassRegistry& classes) {
    if (classes.find(typeid(engine::AssetBundle))) return;
    classes.define<engine::AssetBundle>("AssetBundle")
        .base<engine::Object>()
        .method("GetAssetNames", &engine::AssetBundle::getAssetNames)
        .method("Contains", &engine::AssetBundle::contains)
        .method("Unload", &engine::AssetBundle::unload);
    classes.define<engine::BundleManifest>("BundleManifest")
        .base<engine::Object>()
        .method("GetBundles", &engine::BundleManifest::getBundles)
        .method("GetDependencies", &engine::BundleManifest::getDependencies)
        .method("GetDirectDependencies", &engine::BundleManifest::getDirectDependencies)
        .method("GetHash", &engine::BundleManifest::getHash);
    classes.define<engine::Texture>("Texture")
        .base<engine::Object>()
        .property("width", &engine::Texture::width)
        .property("height", &engine::Texture::height);
    classes.define<engine::Material>("Material")
        .base<engine::Object>()
        .constructor([](const std::string& shader) { return engine::Material::create(shader); })
        .property("shader", &engine::Material::shader)
        .property("texture", &engine::Material::texture,
                  static_cast<void (engine::Material::*)(engine::Ref<engine::Texture>)>(
                      &engine::Material::setTexture));
    classes.define<engine::TextFile>("TextFile")
        .base<engine::Object>()
        .property("text", &engine::TextFile::text)
        .property("bytes", &engine::TextFile::bytes);
}

void bindResourceManager(ClassRegistry& classes) {
    classes.define<ResourceManager>("ResourceManager")
        .base<Manager>()
        .method("Initialize",
                [](ResourceManager& r, const std::string& name, std::optional<LuaFunction> done) {
                    r.Initialize(name, orNone(std::move(done)));
                })
        .property("assetBundleManifest", &ResourceManager::assetBundleManifest)
        .method("LoadPrefab",
                [](ResourceManager& r, const std::string& uri, std::optional<LuaFunction> func) {
                    r.LoadPrefab(uri, orNone(std::move(func)));
                })
        .method("LoadPrefab",
                [](ResourceManager& r, const std::string& abName, std::vector<std::string> names,
                   std::optional<LuaFunction> func) {
                    r.LoadPrefab(abName, std::move(names), orNone(std::move(func)));
                })
        .method("LoadPrefab",
                [](ResourceManager& r, const std::string& abName, const std::string& name,
                   std::optional<LuaFunction> func) {
                    r.LoadPrefab(abName, std::vector<std::string>{name}, orNone(std::move(func)));
                })
        .method("LoadMaterial",
                [](ResourceManager& r, const std::string& uri, engine::Material& mat,
                   std::optional<LuaFunction> func) {
                    auto script = std::make_shared<LuaFunction>(orNone(std::move(func)));
                    r.LoadMaterial(uri, mat, [script](Ref<engine::Material> material) {
                        if (script->valid()) script->call(material);
                        script->release();
                    });
                })
        .method("UnloadAssetBundle",
                [](ResourceManager& r, const std::string& name, std::optional<bool> thorough) {
                    r.UnloadAssetBundle(name, thorough.value_or(false));
                })
        .method("GetRealAssetPath", &ResourceManager::GetRealAssetPath)
        .method("Load", &ResourceManager::Load);
}

void bindUtil(ClassRegistry& classes) {
    classes.define<Util>("Util")
        .staticFunction("ParseBundleAssetURI",
                        [](const std::string& uri) {
                            std::string bundle, asset;
                            BundleUri::ParseBundleAssetURI(uri, bundle, asset);
                            return std::make_tuple(bundle, asset);
                        })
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
        .staticFunction("HasExABFile",
                        [](const std::string& uri, std::optional<std::string> mark,
                           std::optional<std::string> subMark) {
                            return BundleUri::HasExABFile(uri, markOf(mark.value_or("@")),
                                                          markOf(subMark.value_or("$")));
                        })
        .staticFunction("GetABFileURI", &BundleUri::GetABFileURI)
        .staticFunction("LoadABFromFile",
                        [](const std::string& name, std::optional<bool> fromPkg) {
                            return BundleUri::LoadABFromFile(name, fromPkg.value_or(false));
                        })
        .staticFunction("GetLanguage",
                        [](const std::string& uri, std::optional<LuaFunction> func) {
                            TextTables::GetLanguage(uri, orNone(std::move(func)));
                        })
        .staticFunction("GetjsonFile",
                        [](const std::string& uri, std::optional<LuaFunction> func) {
                            TextTables::GetjsonFile(uri, orNone(std::move(func)));
                        })
        .staticProperty("loadFinish", [] { return TextTables::loadFinish; });
}

}  // namespace

void ResourceBindings::bind(engine::lua::State& state) {
    ClassRegistry& classes = state.classes();
    bindAssets(classes);
    bindResourceManager(classes);
    bindUtil(classes);
}

}  // namespace city
