/*
 * Hands out copies of one prefab and takes them back for reuse. Idle copies sit inactive under the
 * pool root in a stack, so the last one returned is the first reused. Both ways of asking for a
 * copy end in popIdle(), but only GetNextAvailableObject() may create a new one. References to the
 * prefab, root and copies are checked before use, since any of them may be destroyed elsewhere.
 */
#include "core/pools/GameObjectPool.h"

#include "engine/scene/Log.h"

#include <stdexcept>
#include <string>
#include <utility>

namespace city {

GameObjectPool::GameObjectPool(std::string poolName, engine::Object& prefab, int initSize,
                               int maxSize, engine::Placement* root)
    : poolName_(std::move(poolName)),
      template_(dynamic_cast<engine::ObjectTemplate*>(&prefab)),
      original_(dynamic_cast<engine::SceneObject*>(&prefab)),
      poolRoot_(root),
      maxSize_(maxSize),
      poolSize_(initSize) {
    // Both sizes are checked before any copy is made, so a refused pool leaves no objects behind.
    for (auto [what, size] :
         {std::pair{"initial size", initSize}, std::pair{"maximum size", maxSize}}) {
        if (size > kMaxCopies) {
            throw std::invalid_argument("pool " + poolName_ + ": " + what + " " +
                                        std::to_string(size) + " exceeds " +
                                        std::to_string(kMaxCopies));
        }
    }
    for (int i = 0; i < initSize; ++i) {
        if (engine::SceneObject* copy = createCopy()) makeIdle(*copy);
    }
}

engine::Object* GameObjectPool::poolObjectPrefab() const {
    // The template takes precedence, in the same order as createCopy().
    if (template_) return template_.get();
    return original_.get();
}

// Listed from the top of the stack, so the copy to be reused next comes first; destroyed copies
// are left out.
std::vector<engine::SceneObject*> GameObjectPool::availableObjStack() const {
    std::vector<engine::SceneObject*> idle;
    for (auto it = available_.rbegin(); it != available_.rend(); ++it)
        if (*it) idle.push_back(it->get());
    return idle;
}

bool GameObjectPool::alive() const {
    bool hasTemplate = template_ || original_;
    // An empty root reference still passes when it has no anchor.
    bool hasRoot = poolRoot_ || !poolRoot_.anchor();
    return hasTemplate && hasRoot;
}

engine::SceneObject* GameObjectPool::createCopy() {
    if (template_) return template_->instantiate();
    if (original_) return &engine::instantiate(*original_);
    engine::log::error("Pool {} has lost its template", poolName_);
    return nullptr;
}

void GameObjectPool::makeIdle(engine::SceneObject& obj) {
    // Deactivated before the move, so the copy is not active while it changes parent.
    obj.setActive(false);
    available_.emplace_back(obj);
    obj.placement().setParent(poolRoot_.get(), false);
}

engine::SceneObject* GameObjectPool::popIdle() {
    // Copies destroyed by their users while idle are skipped.
    while (!available_.empty()) {
        // Copied out because pop_back() destroys the element that back() refers to.
        engine::Ref<engine::SceneObject> top = available_.back();
        available_.pop_back();
        if (top) {
            // Only activation is undone here; the copy stays under the pool root until the caller
            // moves it.
            top->setActive(true);
            return top.get();
        }
    }
    return nullptr;
}

engine::SceneObject* GameObjectPool::GetNextAvailableObject() {
    if (!alive()) return nullptr;
    // Grows by one copy, and only when none is idle. With sizes 2 and 3, a third request while two
    // are out creates a copy, and a fourth gets null.
    if (available_.empty() && poolSize_ < maxSize_) {
        if (engine::SceneObject* copy = createCopy()) {
            // Counted only after success, so a failed copy does not use up the allowance.
            ++poolSize_;
            makeIdle(*copy);
        }
    }
    return popIdle();
}

// Never grows the pool, and logs a warning when it returns null.
engine::SceneObject* GameObjectPool::NextAvailableObject() {
    engine::SceneObject* obj = alive() ? popIdle() : nullptr;
    if (!obj) engine::log::warning("No object available & cannot grow pool: " + poolName_);
    return obj;
}

void GameObjectPool::ReturnObjectToPool(const std::string& pool, engine::SceneObject& obj) {
    // On a name mismatch the object is left as it is: still active and under its current parent.
    if (pool != poolName_) {
        engine::log::error("Trying to add object to incorrect pool {} ", poolName_);
        return;
    }
    makeIdle(obj);
}

}  // namespace city
