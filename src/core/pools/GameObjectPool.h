#pragma once

#include <string>
#include <vector>

#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace city {

// Inactive copies of one template kept for reuse under a root placement. The
// pool creates at most maxSize copies and never destroys one; the copy
// returned last is handed out first.
class GameObjectPool {
public:
    // Copies one pool may hold; each is a whole object tree.
    static constexpr int kMaxCopies = 10000;

    // `prefab` is an object template or a live object to copy. Throws
    // std::invalid_argument when initSize or maxSize exceeds kMaxCopies.
    GameObjectPool(std::string poolName, engine::Object& prefab, int initSize, int maxSize,
                   engine::Placement* root);

    // False once its template (or original) or its root is destroyed: the
    // pool then reads as none.
    bool alive() const;
    const std::string& poolName() const { return poolName_; }
    int maxSize() const { return maxSize_; }
    int poolSize() const { return poolSize_; }
    int availableCount() const { return static_cast<int>(available_.size()); }
    // The template (or live object) copies are made from; null once it is gone.
    engine::Object* poolObjectPrefab() const;
    engine::Placement* poolRoot() const { return poolRoot_.get(); }
    // The idle copies, the next one handed out first.
    std::vector<engine::SceneObject*> availableObjStack() const;

    // An idle copy, or a new one while fewer than maxSize exist; null when
    // neither. The copy comes back active.
    engine::SceneObject* GetNextAvailableObject();
    // An idle copy, never a new one; null with a warning when none is idle.
    engine::SceneObject* NextAvailableObject();
    // Makes `obj` idle again when `pool` names this pool.
    void ReturnObjectToPool(const std::string& pool, engine::SceneObject& obj);

private:
    engine::SceneObject* createCopy();
    void makeIdle(engine::SceneObject& obj);
    engine::SceneObject* popIdle();

    std::string poolName_;
    engine::Ref<engine::ObjectTemplate> template_;
    engine::Ref<engine::SceneObject> original_;
    engine::Ref<engine::Placement> poolRoot_;
    int maxSize_;
    int poolSize_;
    std::vector<engine::Ref<engine::SceneObject>> available_;
};

}  // namespace city
