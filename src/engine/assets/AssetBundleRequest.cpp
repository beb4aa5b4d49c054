/*
 * Stores the loaded assets before completing, so waiters find them.
 */
#include "engine/assets/AssetBundleRequest.h"

namespace engine {

void AssetBundleRequest::finish(std::vector<Ref<Object>> assets) {
    assets_ = std::move(assets);
    complete();
}

}  // namespace engine
