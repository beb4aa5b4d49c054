/*
 * Drives start-up as a chain of routines and fronts the object pools for its callers. awake starts
 * the patcher through GameServices; OnResourceInited later loads the resources, and its callback
 * starts startMainScript, which sets initialize at its end. From then on focus, pause and quit
 * reach the script host. The flag, the pool manager reference and the two record maps are static,
 * so they outlive any one GameManager. setServices has to come before awake, or the patcher is not
 * started.
 */
#include "core/startup/GameManager.h"

#include <stdexcept>

#include "core/config/AppConst.h"
#include "core/pools/ObjectPoolManager.h"
#include "core/startup/AppFacade.h"
#include "core/startup/Services.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace city {
namespace {

std::unique_ptr<GameServices>& installed() {
    static std::unique_ptr<GameServices> instance;
    return instance;
}

}  // namespace

bool GameManager::initialize = false;
engine::Ref<ObjectPoolManager> GameManager::objectPoolManager;
std::map<uint16_t, MaskInfo> GameManager::MaskConfigs;
std::map<int32_t, ObjRes> GameManager::resDic;

void GameManager::setServices(std::unique_ptr<GameServices> services) {
    installed() = std::move(services);
}

GameServices* GameManager::services() {
    return installed().get();
}

void GameManager::awake() {
    engine::Runtime& runtime = engine::Runtime::current();
    runtime.scene().dontDestroyOnLoad(sceneObject());
    // One game manager per run: a new one starts from the beginning.
    initialize = false;
    // The static Ref may still point to the pool manager of an earlier run; emptied, it is looked
    // up afresh by startMainScript or pools().
    objectPoolManager.reset();
    if (services()) startRoutine(prepare());
    runtime.host().setSleepTimeout(engine::Host::kNeverSleep);
    runtime.host().setFrameRateCap(AppConst::GameFrameRate);
}

engine::Routine GameManager::prepare() {
    co_await services()->initPatcher();
}

void GameManager::CheckExtractResource() {
    if (!services()) return;
    // Cleared at once rather than in the routine, so no focus or pause event is forwarded while
    // the old interpreter waits to be closed.
    initialize = false;
    startRoutine(startOver());
}

// The update script calls this from inside the interpreter that ends here, so
// it is closed on the next frame, once that call has returned.
engine::Routine GameManager::startOver() {
    co_await engine::nextFrame();
    services()->closeScriptHost();
    co_await prepare();
}

void GameManager::OnResourceInited() {
    GameServices* host = services();
    if (!host) return;
    host->unloadAllAssetBundles();
    // Initialization may finish after this object is destroyed, so the callback holds a Ref and
    // checks it instead of using this.
    engine::Ref<GameManager> self(this);
    host->initializeResources([self] {
        if (!self) return;
        engine::log::info("Initialize OK!!!");
        self->startRoutine(self->startMainScript());
    });
}

engine::Routine GameManager::startMainScript() {
    co_await services()->initStart();
    services()->announceResourcesReady();
    // Set only after the main script has started and the announcement has gone out; until then
    // forwarding() is false and application events are dropped.
    initialize = true;
    objectPoolManager = engine::Ref<ObjectPoolManager>(Services::get<ObjectPoolManager>());
}

bool GameManager::forwarding() const {
    // All three must hold: start-up is complete, services are installed and they have a script
    // host to receive the event.
    return initialize && services() && services()->hasScriptHost();
}

void GameManager::onApplicationFocus(bool focused) {
    if (forwarding()) services()->forward("OnApplicationFocus", focused ? 1 : 0);
}

void GameManager::onApplicationPause(bool paused) {
    if (forwarding()) services()->forward("OnApplicationPause", paused ? 1 : 0);
}

void GameManager::onApplicationQuit() {
    if (forwarding()) services()->forward("OnApplicationQuit");
}

void GameManager::onDestroy() {
    if (services()) services()->shutdown();
    engine::log::info("~GameManager was destroyed");
}

void GameManager::AddMask(uint16_t id, std::string cn_name, std::string name, std::string path) {
    // Checked by hand because operator[] below would overwrite the first record without a word.
    // Adding id 7 twice throws on the second call.
    if (MaskConfigs.count(id))
        throw std::invalid_argument("An item with the same key has already been added: " +
                                    std::to_string(id));
    MaskConfigs[id] = MaskInfo{std::move(cn_name), std::move(name), std::move(path)};
}

void GameManager::AddRes(int32_t id, std::string name, std::string path) {
    if (resDic.count(id))
        throw std::invalid_argument("An item with the same key has already been added: " +
                                    std::to_string(id));
    resDic[id] = ObjRes{std::move(name), std::move(path)};
}

ObjectPoolManager* GameManager::pools() {
    // Looks again whenever the Ref is empty, so pools work before startMainScript has filled it,
    // provided the manager is registered. The result can still be null, and callers check it.
    if (!objectPoolManager)
        objectPoolManager = engine::Ref<ObjectPoolManager>(Services::get<ObjectPoolManager>());
    return objectPoolManager.get();
}

void GameManager::CreateObjPool(const std::string& poolName, const std::string& resPath,
                                int initSize, int maxSize, PoolCallback func, PoolCallback active) {
    // Thrown before any load begins, so neither callback runs in this case.
    if (!services()) throw std::logic_error("no services to load " + resPath + " with");
    engine::Ref<GameManager> self(this);
    // Everything is captured by value, since the load may complete after this call has returned
    // and its reference arguments are gone.
    services()->loadTemplate(resPath, [self, poolName, resPath, initSize, maxSize, func,
                                       active](engine::Object* prefab) {
        ObjectPoolManager* manager = self ? self->pools() : nullptr;
        if (!prefab) {
            engine::log::warning("{} is not found.", resPath);
        } else if (!manager) {
            engine::log::warning("No ObjectPoolManager to make the pool {} in", poolName);
        } else {
            // Both sizes must stay within GameObjectPool::kMaxCopies: a maxSize of 10001 makes the
            // constructor throw, and the callbacks below are then not reached.
            manager->CreatePool(poolName, initSize, maxSize, *prefab);
        }
        // These run after the pool is stored, so a callback can take objects from it right away.
        // They also run after either warning, so a callback that needs the pool should ask HasPool
        // first.
        if (func) func(poolName);
        if (active) active(poolName);
    });
}

engine::SceneObject* GameManager::GetPoolObject(const std::string& poolName) {
    ObjectPoolManager* manager = pools();
    std::shared_ptr<GameObjectPool> pool = manager ? manager->GetPool(poolName) : nullptr;
    // Unlike ObjectPoolManager::Get, this may grow the pool: with maxSize 5 and 3 copies all in
    // use, a fourth is made. With 5 in use the result is null.
    return pool ? pool->GetNextAvailableObject() : nullptr;
}

bool GameManager::HasPool(const std::string& poolName) {
    ObjectPoolManager* manager = pools();
    return manager && manager->GetPool(poolName) != nullptr;
}

void GameManager::ReturnObjectToPool(const std::string& poolName, engine::SceneObject* obj) {
    ObjectPoolManager* manager = pools();
    // A null object, a missing manager and an unknown or dead pool are all ignored here, so
    // Release is not reached and its warning about an unknown name is not logged.
    if (!obj || !manager || !manager->GetPool(poolName)) return;
    manager->Release(poolName, *obj);
}

void GameManager::CaptureScreen() {
    engine::log::info("CaptureScreen is not available on this platform");
}

}  // namespace city
