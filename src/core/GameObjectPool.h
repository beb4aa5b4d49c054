#pragma once

#include <string>
#include <vector>

#include "engine/scene/GameObject.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Transform.h"

namespace city {

// Inactive copies of one template kept for reuse under a root transform. The
// pool creates at most maxSize copies and never destroys one; the copy
// returned last is handed out first.
class GameObjectPool {
public:
    // `prefab` is an object template or a live object to copy.
    GameObjectPool(std::string poolName, engine::Object& prefab, int initSize, int maxSize,
                   engine::Transform* root);

    const std::string& poolName() const { return poolName_; }
    int maxSize() const { return maxSize_; }
    int poolSize() const { return poolSize_; }
    int availableCount() const { return static_cast<int>(available_.size()); }
    // The template (or live object) copies are made from; null once it is gone.
    engine::Object* poolObjectPrefab() const;
    engine::Transform* poolRoot() const { return poolRoot_.get(); }
    // The idle copies, the next one handed out first.
    std::vector<engine::GameObject*> availableObjStack() const;

    // An idle copy, or a new one while fewer than maxSize exist; null when
    // neither. The copy comes back active.
    engine::GameObject* GetNextAvailableObject();
    // An idle copy, never a new one; null with a warning when none is idle.
    engine::GameObject* NextAvailableObject();
    // Makes `obj` idle again when `pool` names this pool.
    void ReturnObjectToPool(const std::string& pool, engine::GameObject& obj);

private:
    engine::GameObject* createCopy();
    void makeIdle(engine::GameObject& obj);
    engine::GameObject* popIdle();

    std::string poolName_;
    engine::Ref<engine::ObjectTemplate> template_;
    engine::Ref<engine::GameObject> original_;
    engine::Ref<engine::Transform> poolRoot_;
    int maxSize_;
    int poolSize_;
    std::vector<engine::Ref<engine::GameObject>> available_;
};

}  // namespace city
