#pragma once

#include "engine/assets/WorkerThread.h"
#include "engine/scene/PlayerLoop.h"
#include "engine/scene/Ref.h"

#include <functional>
#include <mutex>
#include <string_view>
#include <vector>

namespace engine {

class Runtime;

// The asset layer of a runtime: a loading thread for reads, unzips and
// decodes, and the hand-over of their results to the main thread at the start
// of a later frame (EarlyUpdate). Also resolves "bundle@asset" addresses of
// documents against loaded bundles. Created after the Runtime by the app and
// by tests; on destruction every bundle and asset is unloaded and freed.
class AssetSystem {
public:
    explicit AssetSystem(Runtime& runtime);
    ~AssetSystem();
    AssetSystem(const AssetSystem&) = delete;
    AssetSystem& operator=(const AssetSystem&) = delete;

    static AssetSystem* currentOrNull();

    // Runs `work` on the loading thread, then `done` on the main thread at the
    // start of a frame after the current one (never in the frame of the call).
    void background(std::function<void()> work, std::function<void()> done);
    // Blocks until the loading thread has finished everything asked of it so
    // far; their completions still wait for the next frame.
    void waitForLoads() { worker_.waitIdle(); }
    // Runs `done` on the main thread at the start of the next frame.
    void nextFrame(std::function<void()> done);
    // Loads still running or waiting to be delivered.
    std::size_t pending();

    // "bundle@asset" to a loaded asset of the registered type name (any type
    // when empty); null when the bundle is not loaded or holds no such asset.
    static Ref<Object> resolve(std::string_view address, std::string_view type);

private:
    struct Delivery {
        long long requestFrame;
        std::function<void()> done;
    };

    void deliver(long long requestFrame, std::function<void()> done);
    void drain();

    Runtime& runtime_;
    std::mutex mutex_;
    std::vector<Delivery> deliveries_;
    PlayerLoop::SystemId system_;
    AssetSystem* previous_;
    WorkerThread worker_;  // last: joined first, before what its jobs use goes away
};

// Registers the asset classes with the type registry (idempotent).
void registerAssetTypes();

}  // namespace engine
