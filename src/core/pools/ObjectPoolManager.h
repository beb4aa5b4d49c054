#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/pools/GameObjectPool.h"
#include "core/startup/Manager.h"

namespace city {

// Named object pools; idle objects wait under this manager's "ObjectPool" child.
class ObjectPoolManager : public Manager {
public:
    // Replaces a pool of the same name.
    std::shared_ptr<GameObjectPool> CreatePool(const std::string& poolName, int initSize,
                                               int maxSize, engine::Object& prefab);
    std::shared_ptr<GameObjectPool> GetPool(const std::string& poolName) const;
    // An idle object of the pool, activated; never grows the pool.
    engine::SceneObject* Get(const std::string& poolName);
    void Release(const std::string& poolName, engine::SceneObject& go);

    unsigned frameHooks() const override { return 0; }

private:
    engine::Placement& poolRoot();

    std::map<std::string, std::shared_ptr<GameObjectPool>> pools_;
    engine::Ref<engine::Placement> poolRoot_;
};

}  // namespace city
