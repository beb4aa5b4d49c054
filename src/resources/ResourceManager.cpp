/*
 * Loads assets out of bundles opened from disk or downloaded, and closes a bundle once its uses
 * are given back. LoadAsset turns a name into a key, queues the request under it and starts one
 * routine, which loads the dependencies, then the bundle, then answers the queue in order. An
 * entry in m_LoadRequests, even an empty one, marks a bundle as in flight: others wait on it and
 * unloading holds off. The reference count rises by one for an answered request and by one for a
 * dependant's load. Initialize comes first, because other loads need the manifest.
 */
#include "resources/ResourceManager.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include "core/config/AppConst.h"
#include "engine/assets/AssetBundleCreateRequest.h"
#include "engine/assets/AssetBundleRequest.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/Texture.h"
#include "engine/scene/Log.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneDocument.h"
#include "engine/web/DownloadHandlerAssetBundle.h"
#include "engine/web/WebSystem.h"
#include "resources/BundleUri.h"
#include "resources/LoaderImageSources.h"

namespace city {
namespace {

using engine::AssetType;
using engine::Ref;

bool endsWith(const std::string& text, const std::string& tail) {
    // The size is compared first because the offset would wrap around for a text shorter than the
    // tail.
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string lastComponent(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Calls the request's callback and drops it, so it answers once.
void answer(LoadAssetRequest& request, Ref<engine::AssetBundle> bundle,
            const LoadedObjects& objects) {
    if (LoadCallback callback = std::exchange(request.callback, nullptr))
        callback(bundle, &objects, request.url);
}

// The version of a "?ver=" query: whole decimal digits that fit 32 bits. A
// wrapped or defaulted number would serve another version's cached file.
uint32_t parseVersion(const std::string& text, const std::string& address) {
    uint64_t value = 0;
    // Ten digits at most keep the 64-bit sum from overflowing; the range check then refuses
    // 4294967296 and above. "0" passes, and download treats it as no version at all.
    bool valid = !text.empty() && text.size() <= 10;
    for (char c : text) {
        if (c < '0' || c > '9') valid = false;
        if (valid) value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (!valid || value > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("bundle address has no usable version: " + address);
    return static_cast<uint32_t>(value);
}

// A web bundle's path has to name one bundle: no empty, "." or ".." part and
// no trailing '/' (an empty name would stand for the whole bundle cache).
bool isUsableBundlePath(const std::string& path) {
    if (path.empty()) return false;
    std::size_t start = 0;
    while (true) {
        const std::size_t slash = path.find('/', start);
        // Without a further slash the length is far too large and substr stops at the end, giving
        // the last part. For "a/" that part is empty, so the path is refused.
        const std::string part = path.substr(start, slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

}  // namespace

engine::BundleCache& ResourceManager::bundleCache() {
    // Created on first use and held by a shared pointer, which the download handlers are given as
    // well.
    if (!cache_) {
        cache_ = std::make_shared<engine::BundleCache>(
            engine::Runtime::current().host().dataDirectory() / "BundleCache");
    }
    return *cache_;
}

void ResourceManager::storeManifest(Ref<engine::BundleManifest> manifest) {
    // The manifest and its list of names change together, as GetRealAssetPath searches the list
    // while dependencies and hashes come from the manifest. No manifest empties both.
    m_AssetBundleManifest = manifest;
    m_AllManifest = manifest ? manifest->getBundles() : std::vector<std::string>{};
}

// initOK is called whether or not the manifest arrived; a failed load leaves the earlier one in
// place. Before the first manifest the name list is empty, so manifestName has to be
// AppConst::AssetDir or hold a '/', or LoadAsset throws.
void ResourceManager::Initialize(const std::string& manifestName, std::function<void()> initOK) {
    auto done = std::make_shared<std::function<void()>>(std::move(initOK));
    LoadAsset(
        AssetType::Manifest, manifestName, {kManifestAsset}, "",
        [this, done](Ref<engine::AssetBundle>, const LoadedObjects* objects, const std::string&) {
            if (objects && !objects->empty())
                storeManifest(objects->front().as<engine::BundleManifest>());
            if (*done) (*done)();
        },
        false);
}

Ref<engine::Object> ResourceManager::Load(const std::string& resPath) {
    // An entry whose object is gone counts as missing and is loaded again.
    if (auto found = builtIn_.find(resPath); found != builtIn_.end() && found->second)
        return found->second;
    const std::filesystem::path file =
        engine::Runtime::current().host().packageFolder() / "Resources" / (resPath + ".json");
    std::error_code error;
    // An absolute path would replace the folder instead of naming a file in it.
    const bool outside =
        resPath.find("..") != std::string::npos || std::filesystem::path(resPath).has_root_path();
    // ".." is refused anywhere in the path, even within a name such as "a..b". A missing file
    // gives none without a log entry, while a document that cannot be read is logged.
    if (outside || !std::filesystem::is_regular_file(file, error)) return {};
    try {
        Ref<engine::Object> loaded(
            engine::AssetStore::instance().adopt(std::make_unique<engine::ObjectTemplate>(
                engine::SceneDocument::load(file), lastComponent(resPath))));
        // Only a successful load is remembered, so a failed path is tried again on the next call.
        builtIn_[resPath] = loaded;
        return loaded;
    } catch (const engine::DocumentError& e) {
        engine::log::error("Load {}: {}", resPath, e.what());
        return {};
    }
}

// A name with a '/' is taken as a full path and not looked up in the manifest. A bare name such as
// "Main" becomes "main" plus ExtName and matches the first manifest path with that last component.
// AssetDir itself is passed through unchanged, with no lowering or ending.
std::optional<std::string> ResourceManager::GetRealAssetPath(const std::string& abName) {
    if (abName == AppConst::AssetDir) return abName;
    std::string name = BundleUri::toLower(abName);
    if (!endsWith(name, AppConst::ExtName)) name += AppConst::ExtName;
    if (name.find('/') != std::string::npos) return name;
    for (const std::string& path : m_AllManifest)
        if (lastComponent(path) == name) return path;
    engine::log::error("GetRealAssetPath Error:>>{}", name);
    return std::nullopt;
}

void ResourceManager::ParseBundleName(bool isWebAb, std::string& bundleName, uint32_t& verCode,
                                      std::string& url) {
    if (!isWebAb) return;
    const std::size_t query = BundleUri::findNoCase(bundleName, "?ver=");
    if (query != std::string::npos && query >= 1) {
        // The 5 is the length of "?ver=". The version is parsed before anything is changed, so a
        // bad one throws with all three values untouched.
        verCode = parseVersion(bundleName.substr(query + 5), bundleName);
        bundleName.resize(query);
        url = bundleName;
    }
    static const std::string kRoot = std::string(AppConst::AssetDir) + "/";
    // Case is ignored because GetRealAssetPath has lowered the address, while AssetDir may hold
    // capitals. If the folder is not found, the name stays the whole address.
    const std::size_t root = BundleUri::findNoCase(bundleName, kRoot);
    if (root != std::string::npos && root >= 1) bundleName = bundleName.substr(root + kRoot.size());
}

// A bundle counts as loaded only while its recorded dependencies are loaded too, so null can also
// mean that one of those is missing. The pointer is into the map: look it up again after a wait or
// a callback, since either may erase the entry.
AssetBundleInfo* ResourceManager::GetLoadedAssetBundle(const std::string& abName) {
    auto found = m_LoadedAssetBundles.find(abName);
    if (found == m_LoadedAssetBundles.end()) return nullptr;
    // Unloaded behind our back (all bundles unloaded at once): forget it.
    if (!found->second.m_AssetBundle) {
        m_LoadedAssetBundles.erase(found);
        return nullptr;
    }
    auto deps = m_Dependencies.find(abName);
    if (deps != m_Dependencies.end()) {
        for (const std::string& dependency : deps->second) {
            auto dep = m_LoadedAssetBundles.find(dependency);
            if (dep == m_LoadedAssetBundles.end() || !dep->second.m_AssetBundle) return nullptr;
        }
    }
    return &found->second;
}

// An unknown name or an unusable web address throws to the caller; a load that fails later is
// reported through the callback with no bundle and null objects. assetUrl has no part in finding
// the bundle: it is handed back as the callback's last argument.
void ResourceManager::LoadAsset(AssetType type, const std::string& abName,
                                std::vector<std::string> assetNames, std::string assetUrl,
                                LoadCallback callback, bool loadSubAssets) {
    std::optional<std::string> path = GetRealAssetPath(abName);
    if (!path) throw std::runtime_error("no bundle of the manifest is named '" + abName + "'");
    std::string name = *path;
    std::string url = name;
    const bool isWebAb = name.find("http") != std::string::npos;
    uint32_t verCode = 0;
    if (isWebAb) {
        try {
            ParseBundleName(isWebAb, name, verCode, url);
            // Outside the content root the whole address is the key.
            const bool keyedByPath = name != url;
            // A whole address holds "//", which the path check would refuse as an empty part, so
            // such a key only has to be non-empty.
            if (keyedByPath ? !isUsableBundlePath(name) : name.empty())
                throw std::invalid_argument("bundle address names no bundle: " + abName);
        } catch (const std::invalid_argument& e) {
            engine::log::error("{}", e.what());
            throw;
        }
    }

    auto request = std::make_shared<LoadAssetRequest>();
    request->assetType = type;
    request->loadSubAssets = loadSubAssets;
    request->assetNames = std::move(assetNames);
    request->callback = std::move(callback);
    request->url = std::move(assetUrl);

    try {
        auto pending = m_LoadRequests.find(name);
        if (pending != m_LoadRequests.end()) {
            // The routine already in flight for this key serves the request too; starting another
            // would open the same bundle twice.
            pending->second.push_back(request);
            return;
        }
        // Queued before the start, because OnLoadAsset ends early when it finds no queue for its
        // bundle.
        m_LoadRequests[name].push_back(request);
        startRoutine(OnLoadAsset(type, name, isWebAb, verCode, url));
    } catch (const std::exception& e) {
        engine::log::warning("{}", e.what());
        auto pending = m_LoadRequests.find(name);
        if (pending != m_LoadRequests.end()) {
            // Only this request is withdrawn, as others may have joined. An empty entry must not
            // stay: it would mark the bundle as in flight and later requests would wait on it in
            // vain.
            std::erase(pending->second, request);
            if (pending->second.empty()) m_LoadRequests.erase(pending);
        }
    }
}

void ResourceManager::failRequests(const std::string& abName) {
    auto pending = m_LoadRequests.find(abName);
    if (pending != m_LoadRequests.end()) {
        // The queue is taken out before the callbacks run, so a callback that asks for the same
        // bundle again starts a new load instead of joining the failed one.
        Requests requests = std::move(pending->second);
        m_LoadRequests.erase(pending);
        for (const auto& request : requests)
            if (LoadCallback callback = std::exchange(request->callback, nullptr))
                callback({}, nullptr, "");
    }
    engine::log::error("OnLoadAsset--->>>{}", abName);
}

engine::Routine ResourceManager::OnLoadAsset(AssetType type, std::string abName, bool isWebAb,
                                             uint32_t verCode, std::string url) {
    // A bundle that is already loaded goes straight to its queue. OnLoadAssetBundle returns no
    // result, so success is read from the second lookup.
    if (!GetLoadedAssetBundle(abName)) {
        co_await OnLoadAssetBundle(abName, type, isWebAb, verCode, url);
        if (!GetLoadedAssetBundle(abName)) {
            failRequests(abName);
            co_return;
        }
    }
    if (!m_LoadRequests.count(abName)) co_return;
    try {
        // By index: requests appended while serving are served here too.
        for (std::size_t i = 0;; ++i) {
            auto pending = m_LoadRequests.find(abName);
            if (pending == m_LoadRequests.end() || i >= pending->second.size()) break;
            // The shared pointer keeps the request alive across the wait below, during which the
            // queue may grow and move or be erased.
            std::shared_ptr<LoadAssetRequest> request = pending->second[i];
            // Looked up anew in each round, because an earlier callback may have unloaded the
            // bundle.
            AssetBundleInfo* info = GetLoadedAssetBundle(abName);
            if (!info) {
                // Unloaded under the waiting requests: they are answered as
                // failed (served ones have no callbacks left).
                failRequests(abName);
                co_return;
            }
            Ref<engine::AssetBundle> bundle = info->m_AssetBundle;
            LoadedObjects objects;
            co_await collect(*bundle, *request, objects);
            answer(*request, bundle, objects);
            // The use is counted after the callback, on a fresh lookup. A callback may already
            // have released the bundle, as LoadMaterial's does, taking the count from 0 to -1; the
            // entry in m_LoadRequests keeps it open, and this step brings it back to 0.
            if (AssetBundleInfo* served = GetLoadedAssetBundle(abName)) ++served->m_ReferencedCount;
        }
    } catch (...) {
        // A failing callback must not leave the bundle marked as in flight forever.
        m_LoadRequests.erase(abName);
        throw;
    }
    // From here on the bundle is no longer in flight: new requests start their own routine, and
    // unloading may close it.
    m_LoadRequests.erase(abName);
}

// The arguments are references, so they have to outlive the waits; OnLoadAsset holds all three in
// its own frame while it awaits this routine.
engine::Routine ResourceManager::collect(engine::AssetBundle& bundle,
                                         const LoadAssetRequest& request, LoadedObjects& objects) {
    Ref<engine::AssetBundle> handle(bundle);
    for (const std::string& name : request.assetNames) {
        // The bundle may be unloaded during a wait. The remaining names are then skipped, and the
        // callback gets the objects collected so far.
        if (!handle) co_return;
        if (!request.loadSubAssets) {
            auto load = handle->loadAssetAsync(name, request.assetType);
            co_await load;
            // One entry is added per name, in the order asked, so a caller can match objects to
            // names by position.
            objects.push_back(load->asset());
        } else {
            // The name does not narrow this: the bundle's assets of the requested type are all
            // added, and the callback picks among them by name, as LoadMaterial's does.
            auto load = handle->loadAllAssetsAsync(request.assetType);
            co_await load;
            for (const Ref<engine::Object>& object : load->allAssets())
                objects.push_back(object);
        }
    }
}

engine::Routine ResourceManager::OnLoadAssetBundle(std::string abName, AssetType type, bool isWebAb,
                                                   uint32_t verCode, std::string url) {
    if (!isWebAb) url = BundleUri::GetABFileURI(abName);
    // The manifest's own bundle is loaded without dependencies, since the list of them comes out
    // of it.
    if (type != AssetType::Manifest) {
        if (!m_AssetBundleManifest) {
            engine::log::error("No bundle manifest to find the dependencies of {}", abName);
            // Ending without a bundle is the failure signal: OnLoadAsset finds nothing loaded and
            // fails the waiting requests.
            co_return;
        }
        std::vector<std::string> dependencies = m_AssetBundleManifest->getDependencies(abName);
        if (!dependencies.empty()) {
            // Recorded before the bundle opens, so that GetLoadedAssetBundle checks the
            // dependencies from the start and UnloadDependencies can give their uses back.
            m_Dependencies[abName] = dependencies;
            for (const std::string& dependency : dependencies)
                co_await loadDependency(dependency, type);
        }
    }
    if (isWebAb) {
        co_await download(abName, type, verCode, url);
    } else {
        co_await openLocal(abName, url);
    }
}

engine::Routine ResourceManager::loadDependency(std::string dependency, AssetType type) {
    if (auto loaded = m_LoadedAssetBundles.find(dependency);
        loaded != m_LoadedAssetBundles.end() && loaded->second.m_AssetBundle) {
        // One use for the dependant, given back by UnloadDependencies when that bundle goes.
        ++loaded->second.m_ReferencedCount;
        co_return;
    }
    if (m_LoadRequests.count(dependency)) {
        // Another routine loads it: resume once it is loaded, or once that
        // load has ended without a bundle (waiting on would never end).
        const auto settled = [this, &dependency] {
            return GetLoadedAssetBundle(dependency) || !m_LoadRequests.count(dependency);
        };
        if (!settled()) co_await engine::until(settled);
        if (AssetBundleInfo* info = GetLoadedAssetBundle(dependency)) ++info->m_ReferencedCount;
        co_return;
    }
    // The empty entry marks the dependency as in flight, so that LoadAsset queues behind it and
    // other dependants wait instead of opening it again.
    m_LoadRequests[dependency];
    // The dependency's own dependencies load the same way. It is opened from the local content
    // even when the bundle that needs it came from the web.
    co_await OnLoadAssetBundle(dependency, type, false, 0, "");
    // Counted for this dependant as well: left at zero, the first dependant
    // to go would unload it under the others still using it.
    if (AssetBundleInfo* info = GetLoadedAssetBundle(dependency)) ++info->m_ReferencedCount;
    auto pending = m_LoadRequests.find(dependency);
    if (pending == m_LoadRequests.end()) co_return;
    // An empty queue was only the marker and is removed. Otherwise the entry stays and OnLoadAsset
    // takes it over; if the dependency did not load, that routine tries once more before failing
    // the requests.
    if (pending->second.empty()) {
        m_LoadRequests.erase(pending);
        co_return;
    }
    // Direct requests for the dependency arrived meanwhile: serve them now.
    startRoutine(OnLoadAsset(pending->second.front()->assetType, dependency, false, 0, ""));
}

// A failed open records nothing, which is how the awaiting routine learns of it. The count starts
// at 0, and whoever asked for the bundle adds its own use.
engine::Routine ResourceManager::openLocal(std::string abName, std::string url) {
    auto open = engine::AssetBundle::loadFromFileAsync(url);
    co_await open;
    if (Ref<engine::AssetBundle> bundle = open->assetBundle())
        m_LoadedAssetBundles[abName] = AssetBundleInfo{bundle, 0};
}

engine::Routine ResourceManager::download(std::string abName, AssetType type, uint32_t verCode,
                                          std::string url) {
    auto request = engine::WebRequest::get(url);
    request->setKind(engine::WebKind::Bundle);
    // The manifest is fetched without the cache, so a changed one is seen. Other bundles are
    // cached by the version in their address or, without one, by the manifest's hash.
    if (type == AssetType::Manifest) {
        request->setDownloadHandler(std::make_unique<engine::DownloadHandlerAssetBundle>());
    } else if (verCode != 0) {
        // Called for its effect: cache_ is null until the first call creates it.
        bundleCache();
        request->setDownloadHandler(
            std::make_unique<engine::DownloadHandlerAssetBundle>(cache_, abName, verCode));
    } else {
        // An empty hash (the manifest does not list the bundle) leaves it uncached.
        const std::string hash =
            m_AssetBundleManifest ? m_AssetBundleManifest->getHash(abName) : "";
        bundleCache();
        request->setDownloadHandler(
            std::make_unique<engine::DownloadHandlerAssetBundle>(cache_, abName, hash));
    }
    engine::WebSystem::send(request);
    co_await request;
    // A failed download is logged and leaves no entry, so the caller's next lookup finds no
    // bundle.
    if (request->result() != engine::WebResult::Success) {
        engine::log::info("{}", request->error());
        co_return;
    }
    auto* handler = request->downloadHandlerAs<engine::DownloadHandlerAssetBundle>();
    if (handler && handler->assetBundle())
        m_LoadedAssetBundles[abName] = AssetBundleInfo{handler->assetBundle(), 0};
}

void ResourceManager::LoadPrefab(const std::string& abName, const std::string& assetName,
                                 LoadCallback callback) {
    LoadAsset(AssetType::ObjectTemplate, abName, {assetName}, "", std::move(callback), false);
}

// The objects reach the callback in the order of assetNames. The use counted for the load stays
// until the caller gives it back through UnloadAssetBundle.
void ResourceManager::LoadPrefab(const std::string& abName, std::vector<std::string> assetNames,
                                 LoadCallback callback) {
    LoadAsset(AssetType::ObjectTemplate, abName, std::move(assetNames), "", std::move(callback),
              false);
}

void ResourceManager::LoadPrefab(const std::string& uri,
                                 std::function<void(Ref<engine::Object>)> func) {
    std::string bundle, asset;
    BundleUri::ParseBundleAssetURI(uri, bundle, asset);
    LoadAsset(
        AssetType::ObjectTemplate, bundle, {asset}, "",
        [func = std::move(func)](Ref<engine::AssetBundle>, const LoadedObjects* objects,
                                 const std::string&) {
            Ref<engine::Object> first;
            // func gets no object when the load failed or the asset is not an ObjectTemplate, so
            // it has to check. The bundle's use is left for the caller to release.
            if (objects && !objects->empty() && objects->front().as<engine::ObjectTemplate>())
                first = objects->front();
            if (func) func(first);
        },
        false);
}

void ResourceManager::LoadMaterial(const std::string& uri, const engine::Material& mat,
                                   std::function<void(Ref<engine::Material>)> func) {
    // Materials are shared by address: a later call with the same uri gets the first one made,
    // whatever mat it passes.
    if (auto cached = m_matDic.find(uri); cached != m_matDic.end()) {
        if (func) func(cached->second);
        return;
    }
    const BundleAssetName name = BundleUri::ParseBundleAssetURI(uri);
    // A handle is kept because the load may outlast the caller's reference; source is tested again
    // before its shader and properties are read.
    Ref<engine::Material> source(const_cast<engine::Material&>(mat));
    LoadAsset(
        AssetType::Texture, name.bundle, {name.asset}, uri,
        [this, uri, name, source, func = std::move(func)](
            Ref<engine::AssetBundle> bundle, const LoadedObjects* objects, const std::string&) {
            // Keyed by the address itself: a failed load answers with an empty url.
            if (auto cached = m_matDic.find(uri); cached != m_matDic.end()) {
                // Two calls made before the texture arrives both start a load; the second to be
                // answered takes the material the first one stored.
                if (func) func(cached->second);
            } else {
                Ref<engine::Texture> texture;
                // A single object is taken whatever its name. Among several, the first whose
                // lowered name equals name.asset is used, which needs name.asset to be in lower
                // case.
                if (objects && objects->size() == 1) {
                    texture = objects->front().as<engine::Texture>();
                } else if (objects) {
                    for (const Ref<engine::Object>& object : *objects) {
                        if (object && BundleUri::toLower(object->name()) == name.asset) {
                            texture = object.as<engine::Texture>();
                            break;
                        }
                    }
                }
                Ref<engine::Material> material =
                    engine::Material::create(source ? source->shader() : std::string());
                if (source) material->copyPropertiesFromMaterial(*source);
                // If the load failed or no name matched, the texture is none and func still
                // receives a material.
                material->setTexture(texture);
                // A bundle that failed to arrive may arrive on a later call.
                if (bundle) m_matDic[uri] = material;
                if (func) func(material);
            }
            UnloadAssetBundle(name.bundle, false);
        },
        true);
}

// Gives back one use, so calls have to pair with answered loads. The name goes through the same
// steps as in LoadAsset in order to reach the same key.
void ResourceManager::UnloadAssetBundle(const std::string& abName, bool isThorough) {
    std::optional<std::string> path = GetRealAssetPath(abName);
    if (!path) return;
    // A web bundle is recorded under its path, not under the address it was
    // loaded by; without this its address could never release it.
    if (path->find("http") != std::string::npos) {
        uint32_t verCode = 0;
        std::string url = *path;
        try {
            ParseBundleName(true, *path, verCode, url);
        } catch (const std::invalid_argument&) {
            return;  // never loaded: its load was refused
        }
    }
    // A bundle that stays loaded still needs its dependencies: releasing them
    // now would unload them under it (they count its load, not its requests).
    if (UnloadAssetBundleInternal(*path, isThorough)) return;
    // Reached when the bundle is no longer loaded. Its dependencies then lose the one use that
    // loadDependency counted for it.
    UnloadDependencies(*path, isThorough);
}

// Returns true while the bundle stays loaded, and false when it was not loaded or has just been
// closed; the caller releases the dependencies only on false.
bool ResourceManager::UnloadAssetBundleInternal(const std::string& abName, bool isThorough) {
    AssetBundleInfo* info = GetLoadedAssetBundle(abName);
    if (!info) return false;
    // With two uses, the first call leaves 1 and keeps the bundle, and the second reaches 0 and
    // goes on to unload it.
    if (--info->m_ReferencedCount > 0) return true;
    // Requests in flight still need the bundle, even though the uses counted so far are gone.
    if (m_LoadRequests.count(abName)) return true;
    info->m_AssetBundle->unload(isThorough);
    m_LoadedAssetBundles.erase(abName);
    engine::log::info("{} has been unloaded successfully", abName);
    return false;
}

void ResourceManager::UnloadDependencies(const std::string& abName, bool isThorough) {
    auto deps = m_Dependencies.find(abName);
    if (deps == m_Dependencies.end()) return;
    // The list is taken out and its entry erased before the loop, so a second call for the same
    // bundle releases nothing twice.
    const std::vector<std::string> dependencies = std::move(deps->second);
    m_Dependencies.erase(deps);
    for (const std::string& dependency : dependencies)
        UnloadAssetBundleInternal(dependency, isThorough);
}

void ResourceManager::awake() {
    LoaderImageSources::instance().install(*this);
}

void ResourceManager::onDestroy() {
    // The image sources keep a plain pointer to this manager, so they have to let it go before it
    // is destroyed.
    LoaderImageSources::instance().uninstall(*this);
}

}  // namespace city
