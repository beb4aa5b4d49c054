#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "core/startup/GameServices.h"
#include "core/startup/Manager.h"
#include "engine/scene/SceneObject.h"

namespace city {

class ObjectPoolManager;

struct MaskInfo {
    std::string cn_name;
    std::string name;
    std::string path;
};

struct ObjRes {
    std::string Name;
    std::string Path;
};

// Carries the application from start-up to a running main script: starts the
// update script, waits for it to declare resources ready, starts the main
// script, forwards focus, pause and quit to scripts once running, and shuts
// the script host and the network down at the end.
class GameManager : public Manager {
public:
    using PoolCallback = std::function<void(const std::string&)>;

    // True once the main script runs and the resource-ready event went out.
    static bool initialize;
    static engine::Ref<ObjectPoolManager> objectPoolManager;
    static std::map<uint16_t, MaskInfo> MaskConfigs;
    static std::map<int32_t, ObjRes> resDic;

    static void setServices(std::unique_ptr<GameServices> services);
    static GameServices* services();

    void awake() override;
    void onDestroy() override;
    void onApplicationFocus(bool focused) override;
    void onApplicationPause(bool paused) override;
    void onApplicationQuit() override;
    unsigned frameHooks() const override { return 0; }

    // The update script's signal that local resources are complete.
    void OnResourceInited();
    // Starts over: a new interpreter and the update script again.
    void CheckExtractResource();

    // std::invalid_argument for an id already present (the first record stays).
    static void AddMask(uint16_t id, std::string cn_name, std::string name, std::string path);
    static void AddRes(int32_t id, std::string name, std::string path);
    static const std::map<int32_t, ObjRes>& GetResDic() { return resDic; }

    // Loads the template at resPath and makes the pool of it, then calls
    // func(poolName) and active(poolName) whether or not it arrived.
    void CreateObjPool(const std::string& poolName, const std::string& resPath, int initSize,
                       int maxSize, PoolCallback func = {}, PoolCallback active = {});
    engine::SceneObject* GetPoolObject(const std::string& poolName);
    bool HasPool(const std::string& poolName);
    void ReturnObjectToPool(const std::string& poolName, engine::SceneObject* obj);
    void CaptureScreen();

private:
    engine::Routine prepare();
    engine::Routine startOver();
    engine::Routine startMainScript();
    bool forwarding() const;
    ObjectPoolManager* pools();
};

}  // namespace city
