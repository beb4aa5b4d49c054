/*
 * Stores the opened bundle before signalling completion, so whoever sees the request complete
 * finds the result.
 */
#include "engine/assets/AssetBundleCreateRequest.h"

#include "engine/assets/AssetBundle.h"

namespace engine {

Ref<AssetBundle> AssetBundleCreateRequest::assetBundle() const {
    return bundle_.as<AssetBundle>();
}

void AssetBundleCreateRequest::finish(Ref<Object> bundle) {
    bundle_ = std::move(bundle);
    complete();
}

}  // namespace engine
