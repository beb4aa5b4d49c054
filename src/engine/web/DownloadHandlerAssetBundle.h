#pragma once

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleCache.h"
#include "engine/scene/Ref.h"
#include "engine/web/DownloadHandlerBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// Downloads a bundle file and opens it once the transfer has succeeded. With a
// cache, a bundle already stored under the same name and key (a version or the
// manifest's hash) is opened from disk without any transfer; a downloaded one
// is stored only after it has opened, so a broken answer never gets cached.
class DownloadHandlerAssetBundle : public DownloadHandlerBuffer {
public:
    // Not cached.
    DownloadHandlerAssetBundle() = default;
    // Cached under `bundleName` and the version.
    DownloadHandlerAssetBundle(std::shared_ptr<BundleCache> cache, std::string bundleName,
                               uint32_t version);
    // Cached under `bundleName` and the manifest's hash of it.
    DownloadHandlerAssetBundle(std::shared_ptr<BundleCache> cache, std::string bundleName,
                               std::string hash);

    bool answerWithoutTransfer() override;
    std::string finish(const WebRequest& request) override;

    // Null until the request has completed with success.
    Ref<AssetBundle> assetBundle() const { return bundle_; }
    // True when the bundle came from the cache instead of the server.
    bool fromCache() const { return fromCache_; }

private:
    std::string openCached();
    std::string openDownloaded(const WebRequest& request);

    std::shared_ptr<BundleCache> cache_;
    std::string bundleName_;
    std::string cacheKey_;
    bool fromCache_ = false;
    Ref<AssetBundle> bundle_;
};

}  // namespace engine
