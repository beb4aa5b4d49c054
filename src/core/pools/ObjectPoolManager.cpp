/*
 * Keeps pools in a map by name and gives them one shared root. CreatePool builds a pool under
 * poolRoot() and stores it; Get and Release then find it by name and leave the rest to the pool.
 * GetPool and Get treat a pool whose alive() is false like a name that was never created.
 */
#include "core/pools/ObjectPoolManager.h"

#include "engine/scene/Log.h"

namespace city {

engine::Placement& ObjectPoolManager::poolRoot() {
    // The Ref is empty before first use and again once the root is destroyed, so the next
    // CreatePool makes a new root.
    if (!poolRoot_) {
        engine::SceneObject& root = engine::SceneObject::create("ObjectPool", &placement());
        root.placement().setLocalScale(glm::vec3(1.0f));
        root.placement().setLocalPosition(glm::vec3(0.0f));
        poolRoot_ = engine::Ref<engine::Placement>(root.placement());
    }
    return *poolRoot_;
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::CreatePool(const std::string& poolName,
                                                              int initSize, int maxSize,
                                                              engine::Object& prefab) {
    // Built before the map is touched: if the constructor throws over a size, the pool already
    // stored under this name stays in place.
    auto pool = std::make_shared<GameObjectPool>(poolName, prefab, initSize, maxSize, &poolRoot());
    pools_[poolName] = pool;
    return pool;
}

std::shared_ptr<GameObjectPool> ObjectPoolManager::GetPool(const std::string& poolName) const {
    auto it = pools_.find(poolName);
    return it == pools_.end() || !it->second->alive() ? nullptr : it->second;
}

engine::SceneObject* ObjectPoolManager::Get(const std::string& poolName) {
    auto it = pools_.find(poolName);
    if (it == pools_.end() || !it->second->alive()) {
        engine::log::error("Invalid pool name specified: " + poolName);
        return nullptr;
    }
    engine::SceneObject* obj = it->second->NextAvailableObject();
    if (!obj) {
        engine::log::warning("No object available in pool. Consider setting fixedSize to false.: " +
                             poolName);
    }
    return obj;
}

void ObjectPoolManager::Release(const std::string& poolName, engine::SceneObject& go) {
    auto it = pools_.find(poolName);
    if (it == pools_.end()) {
        engine::log::warning("No pool available with name: " + poolName);
        return;
    }
    it->second->ReturnObjectToPool(poolName, go);
}

}  // namespace city
