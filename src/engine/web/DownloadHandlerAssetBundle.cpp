#include "engine/web/DownloadHandlerAssetBundle.h"

#include "engine/web/WebRequest.h"

namespace engine {

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(std::shared_ptr<BundleCache> cache,
                                                       std::string bundleName, uint32_t version)
    : cache_(std::move(cache)),
      bundleName_(std::move(bundleName)),
      cacheKey_(BundleCache::versionKey(version)) {}

DownloadHandlerAssetBundle::DownloadHandlerAssetBundle(std::shared_ptr<BundleCache> cache,
                                                       std::string bundleName, std::string hash)
    : cache_(std::move(cache)), bundleName_(std::move(bundleName)), cacheKey_(std::move(hash)) {}

bool DownloadHandlerAssetBundle::answerWithoutTransfer() {
    fromCache_ = cache_ && cache_->contains(bundleName_, cacheKey_);
    return fromCache_;
}

std::string DownloadHandlerAssetBundle::finish(const WebRequest& request) {
    return fromCache_ ? openCached() : openDownloaded(request);
}

std::string DownloadHandlerAssetBundle::openCached() {
    bundle_ = AssetBundle::loadFromFile(cache_->pathOf(bundleName_, cacheKey_).string());
    if (bundle_) return {};
    // A damaged cache file would fail every later request too: drop it so the
    // next one downloads again.
    cache_->remove(bundleName_);
    return "Cannot open the cached bundle " + bundleName_;
}

std::string DownloadHandlerAssetBundle::openDownloaded(const WebRequest& request) {
    bundle_ = AssetBundle::loadFromMemory(data());
    if (!bundle_) return "Cannot open the bundle downloaded from " + request.url();
    // A bundle that cannot be cached (the cache logs why) is still usable.
    if (cache_) cache_->store(bundleName_, cacheKey_, data());
    releaseData();
    return {};
}

}  // namespace engine
