#pragma once

#include "engine/scene/PendingOperation.h"
#include "engine/scene/Ref.h"

namespace engine {

class AssetBundle;

// An asynchronous bundle open. The read and unzip run off the main thread;
// completion is seen on the main thread on a later frame.
class AssetBundleCreateRequest : public PendingOperation {
public:
    // The opened bundle; null when the open failed (the reason is logged).
    Ref<AssetBundle> assetBundle() const;

private:
    friend class AssetBundle;
    void finish(Ref<Object> bundle);

    Ref<Object> bundle_;
};

}  // namespace engine
