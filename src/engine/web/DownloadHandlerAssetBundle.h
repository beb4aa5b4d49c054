#pragma once

#include "engine/assets/AssetBundle.h"
#include "engine/assets/BundleArchive.h"
#include "engine/assets/BundleCache.h"
#include "engine/scene/Ref.h"
#include "engine/web/DownloadHandlerBuffer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace engine {

// Downloads a bundle file and opens it once the transfer has succeeded. With a
// cache, a bundle already stored under the same name and key (a version or the
// manifest's hash) is opened from disk without any transfer. Every file is
// checked before use: against the manifest's hash when there is one, else
// every entry against its CRC. A downloaded file is cached only once it passed;
// a cached file that fails is dropped and downloaded again, once.
class DownloadHandlerAssetBundle : public DownloadHandlerBuffer {
public:
    // Not cached.
    DownloadHandlerAssetBundle() = default;
    // Cached under `bundleName` and the version.
    DownloadHandlerAssetBundle(std::shared_ptr<BundleCache> cache, std::string bundleName,
                               uint32_t version);
    // Cached under `bundleName` and the manifest's hash of it, which the file
    // must match; an empty hash (a bundle the manifest does not list) is not
    // cached and not matched.
    DownloadHandlerAssetBundle(std::shared_ptr<BundleCache> cache, std::string bundleName,
                               std::string hash);

    bool answerWithoutTransfer() override;
    std::string finish(const WebRequest& request) override;

    // Null until the request has completed with success.
    Ref<AssetBundle> assetBundle() const { return bundle_; }
    // True when the bundle came from the cache instead of the server.
    bool fromCache() const { return fromCache_; }

private:
    bool cached() const { return cache_ && !bundleName_.empty() && !cacheKey_.empty(); }
    // The archive when the bytes are a whole, undamaged bundle; else none and `error`.
    std::unique_ptr<BundleArchive> openChecked(std::shared_ptr<const BundleArchive::Bytes> bytes,
                                               std::string* error) const;
    std::string openDownloaded(const WebRequest& request);

    std::shared_ptr<BundleCache> cache_;
    std::string bundleName_;
    std::string cacheKey_;
    std::string expectedHash_;
    bool fromCache_ = false;
    std::unique_ptr<BundleArchive> cachedArchive_;
    Ref<AssetBundle> bundle_;
};

}  // namespace engine
