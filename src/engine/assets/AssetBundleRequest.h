#pragma once

#include "engine/scene/PendingOperation.h"
#include "engine/scene/Ref.h"

#include <vector>

namespace engine {

// An asynchronous asset load: one asset by name, or all assets of a type.
// Completes on the main thread no earlier than the frame after the request.
class AssetBundleRequest : public PendingOperation {
public:
    // The first loaded asset; null when nothing loaded.
    Ref<Object> asset() const { return assets_.empty() ? Ref<Object>() : assets_.front(); }
    const std::vector<Ref<Object>>& allAssets() const { return assets_; }

private:
    friend class AssetBundle;
    void finish(std::vector<Ref<Object>> assets);

    std::vector<Ref<Object>> assets_;
};

}  // namespace engine
