// The script surface of the resources.
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "core/startup/Manager.h"
#include "core/util/Util.h"
#include "engine/assets/AssetBundle.h"
#include "engine/gui/Element.h"
#include "engine/gui/Loader.h"
#include "engine/lua/Lua.h"
#include "resources/BundleUri.h"
#include "resources/ExUIPackage.h"
#include "resources/LoaderImageSources.h"
#include "resources/ObjectArray.h"
#include "resources/ResourceBindings.h"
#include "resources/ResourceManager.h"
#include "resources/TextTables.h"
#include "resources/WebRequestDownLoad.h"
#include "resources/Zipper.h"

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
    // The default marks "@" and "$" pass, while "" and "@@" throw. The size counts bytes, so a
    // single character that takes two bytes in UTF-8 is refused too.
    if (text.size() != 1)
        throw std::invalid_argument("a mark is one character, not '" + text + "'");
    return text[0];
}

using TextureRef = Ref<engine::Texture>;

// A script hears the texture, and the address too when it came from the cache.
NetImages::ScriptFunc scriptPicture(std::optional<LuaFunction> func) {
    if (!func) return {};
    // Held through a shared pointer, so copies of the returned callback all call the same script
    // function instead of each needing a copy of it.
    auto shared = std::make_shared<LuaFunction>(std::move(*func));
    return [shared](TextureRef texture, const std::string* cachedUrl) {
        // The address is passed on only when there is one, so a script tells a cached picture from
        // a fresh one by whether its second argument is nil.
        if (cachedUrl)
            shared->call(texture, *cachedUrl);
        else
            shared->call(texture);
    };
}

// Adds the network picture methods to a class being registered. The forwarding reference lets the
// caller pass the temporary that extend returns. A doc call describes the method or property just
// before it in the chain, so the two have to be moved together.
template <class Builder>
void bindNetImages(Builder&& manager) {
    manager
        .method("LoadAssetFromNet",
                [](ResourceManager& r, const std::string& url, std::optional<LuaFunction> func) {
                    // scriptPicture is used here instead of callback because the number of
                    // arguments varies between calls. The third argument of LoadAssetFromNet is
                    // left empty.
                    r.netImages().LoadAssetFromNet(url, scriptPicture(std::move(func)), {});
                })
        .doc(
            "Gets the picture at a web address as a texture, from the memory cache when it is "
            "there.",
            {"url", "callback"})
        .method("LoadAssetFromLocal",
                [](ResourceManager& r, const std::string& url, std::optional<LuaFunction> func) {
                    r.netImages().LoadAssetFromLocal(
                        url, callback<TextureRef, const std::string&>(std::move(func)));
                })
        .doc(
            "Loads a picture from any address without caching it; calls back with (texture, "
            "address), not when it fails.",
            {"url", "action"})
        .method("saveToLocalFile",
                [](ResourceManager& r, const std::string& url, engine::Texture* t,
                   std::optional<bool> del) {
                    r.netImages().saveToLocalFile(url, TextureRef(t), del.value_or(false));
                })
        .doc("Writes a texture as PNG under the head folder name of an address.",
             {"url", "texture", "deleteOlder"})
        .method("ClearNetHeadData", [](ResourceManager& r) { r.netImages().ClearNetHeadData(); })
        .doc("Destroys every cached network picture.")
        .method("ClearNetHeadDataByUrl",
                [](ResourceManager& r, const std::string& url) {
                    r.netImages().ClearNetHeadDataByUrl(url);
                })
        .doc("Destroys the cached picture of an address.", {"url"})
        .method("ClearNetHeadDataByNum",
                [](ResourceManager& r) { r.netImages().ClearNetHeadDataByNum(); })
        .doc("Above the limit, destroys the least recently used half of the cached pictures.")
        .method("SetMaxNetImage",
                [](ResourceManager& r, int num) { r.netImages().SetMaxNetImage(num); })
        .doc("Sets the cache limit (10 or more; smaller values are ignored).", {"num"})
        .method("UpLoadImageToServer",
                [](ResourceManager& r, engine::Texture* image, const std::string& url,
                   std::optional<std::map<std::string, std::string>> fields,
                   std::optional<LuaFunction> func) {
                    // The script's table arrives as a map and is copied into a list of pairs. The
                    // map sorts by key, so a table with name and age gives age first, whatever
                    // order the script wrote. Without a table the form gets no extra fields.
                    std::vector<std::pair<std::string, std::string>> form;
                    if (fields) form.assign(fields->begin(), fields->end());
                    r.netImages().UpLoadImageToServer(
                        TextureRef(image), url, form,
                        callback<const std::string&, int>(std::move(func)));
                })
        .doc(
            "Uploads a texture as PNG (form part imageData) with extra fields; calls back with "
            "(answer, code): 0 failed, 1 uploaded, 2 no image, 3 larger than 512 x 512.",
            {"image", "url", "fields", "action"})
        .method("UpLoadLocalImage", [](ResourceManager&) { return NetImages::UpLoadLocalImage(); })
        .doc("The picked local image; always \"\" (no picker is provided).")
        .property("headFilePath", [](const ResourceManager&) { return NetImages::headFilePath(); })
        .doc("The folder of cached picture files.");
}

// Registers ResourceManager for scripts. Lambdas stand where a script value must be converted
// first, such as an optional function into a typed native callback; GetRealAssetPath and Load need
// no such step and are bound directly. LoadPrefab is registered three times with different
// parameters, and the doc text after the first speaks for the group.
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
                    // The address form hands the script a single object; the two forms below go
                    // through scriptLoad and hand it a bundle and an array.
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
                    // One name is a list of one: asking for "door" takes the same path as asking
                    // for a table holding "door", and the script still gets an array, not a bare
                    // object.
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
                    // Without the second argument the flag is false, so assets already loaded from
                    // the bundle are left alone; a script has to pass true to have them destroyed.
                    r.UnloadAssetBundle(name, thorough.value_or(false));
                })
        .doc("Unloads a bundle, destroying its loaded assets when asked.",
             {"bundle", "destroyAssets"})
        .method("GetRealAssetPath", &ResourceManager::GetRealAssetPath)
        .doc("The bundle path a short name stands for, or nil.", {"shortName"})
        .method("Load", &ResourceManager::Load)
        .doc("An asset loaded at once by its bundle address, or nil.", {"uri"});
    bindNetImages(classes.extend<ResourceManager>());
}

// Adds functions for bundle addresses, bundle files and text tables to the script class of Util.
// They are static and no Util object takes part: the work is done by BundleUri and TextTables,
// which scripts reach through this one class.
void bindUtil(ClassRegistry& classes) {
    classes.extend<Util>()
        .staticFunction("ParseBundleAssetURI",
                        [](const std::string& uri) {
                            // The native function fills two strings by reference, which a script
                            // cannot pass. They are made here and returned together as a tuple,
                            // and a part the parser leaves alone comes back empty.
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
                            // The three optional strings only give this overload its longer
                            // parameter list; they have no names and are never read. The parts
                            // come from the uri alone and are returned in the order bundle, asset,
                            // sub-asset.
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
                            // Both marks go through markOf, and either may throw. If both are
                            // wrong, which one the error names is open, since C++ does not fix the
                            // order in which arguments are evaluated.
                            return BundleUri::HasExABFile(uri, markOf(mark.value_or("@")),
                                                          markOf(subMark.value_or("$")));
                        })
        .doc("True when an extra bundle file exists in the data directory.",
             {"bundle", "verCode", "url"})
        .staticFunction("GetABFileURI", &BundleUri::GetABFileURI)
        .doc("The file address a bundle is read from.", {"bundle"})
        .staticFunction("LoadABFromFile",
                        [](const std::string& name, std::optional<bool> fromPkg) {
                            // The package has to be asked for: leaving out the second argument
                            // counts as false.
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

// Registers the zip classes. A script creates a Zipper, starts it with UnZipFile and then polls
// either the Zipper's own properties or the returned handle. IsCompleted tells only that the work
// has ended; whether it succeeded stands in isError and error of the Zipper.
void bindZipper(ClassRegistry& classes) {
    // IsCompleted returns at once, but EndInvode blocks the thread that runs the script until the
    // worker ends, so a script that must keep frames running polls instead. The handle's wait is
    // not offered to scripts; the Zipper's destructor uses it.
    classes.define<ZipperAsyncOperation>("ZipperAsyncOperation")
        .doc("The completion handle of a zip extraction.")
        .method("IsCompleted", &ZipperAsyncOperation::IsCompleted)
        .doc("True once the extraction has finished.")
        .method("EndInvode", &ZipperAsyncOperation::EndInvode)
        .doc("Waits for the extraction to finish.");
    classes.define<Zipper>("Zipper")
        .doc(
            "Unpacks a zip archive into a folder on a worker thread, then deletes the archive; "
            "poll progress, isDone, isError and error.")
        .constructor([](const std::string& zipFile, const std::string& outDir) {
            // Whoever drops the last reference runs the destructor, which waits for a running
            // extraction, so letting go of a Zipper in mid-run can hold up that thread. One object
            // serves one run: UnZipFile called again returns the first handle, so another archive
            // needs another Zipper.
            return std::make_shared<Zipper>(zipFile, outDir);
        })
        .doc("An extraction of an archive into a folder, not yet started.", {"zipFile", "outDir"})
        .method("UnZipFile", &Zipper::UnZipFile)
        .doc("Starts the extraction; returns its completion handle at once.")
        .property("progress", &Zipper::progress)
        .doc("Fraction of the entries begun, 0 to 1; 1 when done.")
        .property("isDone", &Zipper::isDone)
        .doc("True once the extraction has ended, with or without an error.")
        .property("isError", &Zipper::isError)
        .doc("True when the extraction or the archive's deletion failed.")
        .property("error", &Zipper::error)
        .doc("What went wrong, or \"\".");
}

void bindWebRequestDownLoad(ClassRegistry& classes) {
    // progress and isDone are plain public fields in C++; their lambdas let scripts read them and
    // offer no setter. isStop has a second lambda that writes the field, which is how a script
    // asks a running download to end.
    classes.define<WebRequestDownLoad>("WebRequestDownLoad")
        .doc(
            "Downloads one large file, resuming from the part already on disk; results: 0 error, "
            "1 complete, 2 stopped, 3 ended incomplete.")
        .base<engine::Component>()
        .method("DownLoad",
                [](WebRequestDownLoad& d, const std::string& url, const std::string& filePath,
                   std::optional<LuaFunction> func) {
                    // The script function must be ready for a second call: a stopped download
                    // gives 2 and then a final 3 or 1.
                    d.DownLoad(url, filePath, callback<int>(std::move(func)));
                })
        .doc("Starts the download; calls back with the result code (twice after a stop or error).",
             {"url", "filePath", "callBack"})
        .method("GetfileLength", &WebRequestDownLoad::GetfileLength)
        .doc("Bytes of the file on disk, as decimal text.")
        .property("progress", [](const WebRequestDownLoad& d) { return d.progress; })
        .doc("Fraction of the file on disk, 0 to 1.")
        .property("isDone", [](const WebRequestDownLoad& d) { return d.isDone; })
        .doc("True once a download has ended.")
        .property(
            "isStop", [](const WebRequestDownLoad& d) { return d.isStop; },
            [](WebRequestDownLoad& d, bool stop) { d.isStop = stop; })
        .doc("Set it to stop the running download; not reset by a new one.");
}

// Adds the game's picture handling to the toolkit's Loader class. The extra state is not in the
// Loader but with LoaderImageSources, which is handed the loader to find it, so these entries are
// thin calls. The cache functions are static and take no loader, because they act on the caches as
// a whole or on one address.
void bindLoaderExtension(ClassRegistry& classes) {
    using engine::gui::Loader;
    // Looks the instance up at each call, so nothing is fetched while binding. The return type has
    // to be written out: plain deduction would drop the reference and return a copy. The lambdas
    // below capture this one by value, because the local is gone by the time scripts call them.
    const auto sources = []() -> LoaderImageSources& { return LoaderImageSources::instance(); };
    classes.extend<Loader>()
        .property("loadFromType",
                  [sources](const Loader& l) { return sources().extensionOf(l).loadFromType; })
        .doc(
            "Where its picture came from: 0 none, 1 bundle texture, 2 bundle sprite, 3 web, 4 "
            "local file.")
        .property(
            "externalLoaded", [](const Loader&) { return std::optional<LuaFunction>(); },
            [sources](Loader& l, std::optional<LuaFunction> func) {
                // Setting replaces the callback held for this loader, so a second assignment
                // silences the first. The getter returns an empty optional whatever was set, so a
                // script cannot read the function back.
                sources().extensionOf(l).externalLoaded =
                    callback<bool, const std::string&>(std::move(func));
            })
        .doc("Called with (success, url) after each picture the game loads for it; write only.")
        .method("UpLoadImageToServer",
                [sources](Loader& l, const std::string& imageUrl, const std::string& webUrl,
                          std::optional<LuaFunction> fun) {
                    // The script hears one string here, while ResourceManager's method of the same
                    // name passes an answer and a code. The extra form fields are not an argument
                    // either: AddField sets them on the same loader before this call.
                    sources().UpLoadImageToServer(l, imageUrl, webUrl,
                                                  callback<const std::string&>(std::move(fun)));
                })
        .doc(
            "Shows a \"file:\" picture and uploads it; calls back with the new address, or "
            "\"\" when the upload failed.",
            {"imageUrl", "webUrl", "fun"})
        .method("AddField",
                [sources](Loader& l, const std::string& key, const std::string& value) {
                    sources().AddField(l, key, value);
                })
        .doc("Sets an extra field of the upload form.", {"key", "value"})
        .method("ClearUploadData", [sources](Loader& l) { sources().ClearUploadData(l); })
        .doc("Removes every extra upload field.")
        .method("SelectImage", [sources](Loader& l) { sources().SelectImage(l); })
        .doc("Shows a picked local image; nothing is picked, as no picker is provided.")
        .method("SetIconUrl",
                [sources](Loader& l, const std::string& url, std::optional<bool> check,
                          std::optional<std::string> def) {
                    // With the address alone, check is false, so the picture is asked for without
                    // first looking for its bundle, and the default goes unused.
                    sources().SetIconUrl(l, url, check.value_or(false), def.value_or(""));
                })
        .doc("Shows the URL, or the default when asked to check and its extra bundle is absent.",
             {"url", "check", "def"})
        .staticFunction(
            "ClearCache",
            [sources](std::optional<bool> clear) { sources().ClearCache(clear.value_or(false)); })
        .doc("Unloads cached bundle textures no loader shows (all of them when asked).", {"clear"})
        .staticFunction("ClearTextureCacheByUrl",
                        [sources](const std::string& key, std::optional<bool> clear) {
                            sources().ClearTextureCacheByUrl(key, clear.value_or(false));
                        })
        .doc("The same for the texture cached under one URL.", {"key", "clear"})
        .staticFunction("ClearSpriteCache",
                        [sources](std::optional<bool> clear) {
                            // The same default as for textures: without the argument, a sprite
                            // that a loader still shows keeps its texture.
                            sources().ClearSpriteCache(clear.value_or(false));
                        })
        .doc("Unloads the textures of cached sprites no loader shows (all when asked).", {"clear"})
        .staticFunction("ClearSpriteTextureCacheByUrl",
                        [sources](const std::string& key, std::optional<bool> clear) {
                            sources().ClearSpriteTextureCacheByUrl(key, clear.value_or(false));
                        })
        .doc("The same for the sprite cached under one URL.", {"key", "clear"});
}

// Registers the static package functions. A count per package ties them together: CreateObject and
// Retain raise it, Release and RemovePackage lower it, and RemovePackage also takes the package
// away when none is left. A script therefore has to balance the objects it creates with calls that
// count down.
void bindExUIPackage(ClassRegistry& classes) {
    classes.define<ExUIPackage>("ExUIPackage")
        .doc(
            "Adds UI packages from local bundles (\"ui/\" + name, resources in name + \"_res\"), "
            "creates objects from them and removes them by a count of created objects.")
        .staticFunction("AddPackage",
                        [](const std::string& fileName, std::optional<bool> hasRes) {
                            // The one flag in these bindings that defaults to true: a package
                            // without a resource bundle has to be added with false.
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
                            // Without clear, a package with two counted objects stays after the
                            // first call, which returns false, and goes with the second. With
                            // clear it goes at the first call.
                            return ExUIPackage::RemovePackage(pkgName, clear.value_or(false));
                        })
        .doc(
            "Counts one object down and removes the package when none is left (at once with "
            "clear); false when it stays.",
            {"pkgName", "clear"})
        .staticFunction("RemovePackageAll",
                        [](std::optional<std::vector<std::string>> ignores,
                           std::optional<bool> allowDestroyingAssets) {
                            // A script that passes nothing gets an empty ignore list, which spares
                            // only the packages named with "&res", and the permission to destroy
                            // assets stays off.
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

// Registers the resource classes with one script state. The Loader additions are not among them:
// they come from bindLoaderSources, so a state whose scripts use them needs both calls.
void ResourceBindings::bind(engine::lua::State& state) {
    ClassRegistry& classes = state.classes();
    bindResourceManager(classes);
    bindUtil(classes);
    bindZipper(classes);
    bindWebRequestDownLoad(classes);
    bindExUIPackage(classes);
}

void ResourceBindings::bindLoaderSources(engine::lua::State& state) {
    bindLoaderExtension(state.classes());
}

}  // namespace city
