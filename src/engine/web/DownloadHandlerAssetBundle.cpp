/*
 * Turns cached or downloaded bytes into an AssetBundle, refusing them when a check fails.
 * answerWithoutTransfer() runs first; on a cache hit it leaves a checked archive in cachedArchive_
 * and sets fromCache_. finish() then wraps that archive, or opens the body the base class has
 * buffered. Both routes pass through openChecked(), and a non-empty text returned from finish() is
 * the error.
 */
#include "engine/web/DownloadHandlerAssetBundle.h"

#include "engine/assets/ManifestTable.h"
#include "engine/scene/Log.h"
#include "engine/web/WebRequest.h"

namespace engine {

// Leaves expectedHash_ empty, so openChecked() verifies the archive's entries instead of comparing
// a hash.
DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(std::shared_ptr<BundleCache> cache,
                                                       std::string bundleName, uint32_t version)
    : cache_(std::move(cache)),
      bundleName_(std::move(bundleName)),
      cacheKey_(BundleCache::versionKey(version)) {}

// The lowercased hash is both the cache key and the value to match: "AB12" becomes "ab12" for
// each. expectedHash_ copies cacheKey_, which relies on cacheKey_ being declared before it in the
// class.
DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(std::shared_ptr<BundleCache> cache,
                                                       std::string bundleName, std::string hash)
    : cache_(std::move(cache)),
      bundleName_(std::move(bundleName)),
      cacheKey_(toLower(hash)),
      expectedHash_(cacheKey_) {}

std::unique_ptr<BundleArchive> DownloadHandlerAssetBundle::openChecked(
    std::shared_ptr<const BundleArchive::Bytes> bytes, std::string* error) const {
    if (!expectedHash_.empty()) {
        const std::string actual = ManifestTable::contentHash(*bytes);
        if (actual != expectedHash_) {
            *error = "its hash " + actual + " is not the manifest's " + expectedHash_;
            return nullptr;
        }
    }
    auto archive = BundleArchive::open(std::move(bytes), error);
    // A matching hash vouches for every entry already.
    if (archive && expectedHash_.empty() && !archive->verify(error)) return nullptr;
    return archive;
}

bool DownloadHandlerAssetBundle::answerWithoutTransfer() {
    if (!cached() || !cache_->contains(bundleName_, cacheKey_)) return false;
    // This text reaches the log when load() gives no bytes, since openChecked() is then not called
    // to replace it.
    std::string error = "unreadable";
    auto bytes = cache_->load(bundleName_, cacheKey_);
    if (bytes) {
        cachedArchive_ =
            openChecked(std::make_shared<const BundleArchive::Bytes>(std::move(*bytes)), &error);
    }
    if (!cachedArchive_) {
        // It would fail on every later run too: drop it and ask the server.
        log::warning("BundleCache: dropping the damaged cached bundle {}: {}", bundleName_, error);
        cache_->remove(bundleName_);
        return false;
    }
    fromCache_ = true;
    return true;
}

std::string DownloadHandlerAssetBundle::finish(const WebRequest& request) {
    if (!fromCache_) return openDownloaded(request);
    bundle_ = AssetBundle::fromArchive(std::move(cachedArchive_),
                                       cache_->pathOf(bundleName_, cacheKey_).string());
    return bundle_ ? std::string() : "Cannot open the cached bundle " + bundleName_;
}

std::string DownloadHandlerAssetBundle::openDownloaded(const WebRequest& request) {
    auto bytes = std::make_shared<const BundleArchive::Bytes>(takeData());
    std::string error;
    // The shared pointer is copied, not moved, because store() still reads the same bytes below.
    auto archive = openChecked(bytes, &error);
    if (!archive) return "The bundle downloaded from " + request.url() + " is damaged: " + error;
    // A bundle that cannot be cached (the cache logs why) is still usable.
    if (cached()) cache_->store(bundleName_, cacheKey_, *bytes);
    bundle_ = AssetBundle::fromArchive(std::move(archive), request.url());
    if (!bundle_) return "Cannot open the bundle downloaded from " + request.url();
    return {};
}

}  // namespace engine
