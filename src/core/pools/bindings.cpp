/*
 * Describes the pools and their manager to the script layer: names, help texts and the C++
 * function behind each entry. PoolBindings::bind is the way in and hands the registry to
 * bindPools. Functions that return a single raw engine pointer are wrapped in a lambda that
 * returns a Ref, while those that return a shared pool are bound directly.
 */
#include "core/pools/PoolBindings.h"

#include <string>

#include "core/pools/GameObjectPool.h"
#include "core/pools/ObjectPoolManager.h"
#include "engine/lua/Lua.h"

namespace city {
namespace {

using engine::Object;
using engine::Placement;
using engine::Ref;
using engine::SceneObject;
using engine::lua::ClassRegistry;

void bindPools(ClassRegistry& classes) {
    // aliveWhile ties the script's view of a pool to alive(), so a pool whose template or root is
    // gone reads as none even while C++ still holds it. availableObjStack returns a list built for
    // the call, so changing that list leaves the pool's own stack alone.
    classes.define<GameObjectPool>("GameObjectPool")
        .doc("Inactive copies of one scene object kept for reuse.")
        .aliveWhile<&GameObjectPool::alive>()
        .property("poolName", &GameObjectPool::poolName)
        .doc("The pool's name.")
        .property("maxSize", &GameObjectPool::maxSize)
        .doc("The most copies it keeps.")
        .property("poolSize", &GameObjectPool::poolSize)
        .doc("How many copies it holds now.")
        .property("poolObjectPrefab",
                  [](const GameObjectPool& p) { return Ref<Object>(p.poolObjectPrefab()); })
        .doc("The template or object copies are made from; nil once it is gone.")
        .property("poolRoot", [](const GameObjectPool& p) { return Ref<Placement>(p.poolRoot()); })
        .doc("The placement idle copies wait under.")
        .property("availableObjStack", &GameObjectPool::availableObjStack)
        .doc("The idle copies, the next one handed out first.")
        .method("GetNextAvailableObject",
                [](GameObjectPool& p) { return Ref<SceneObject>(p.GetNextAvailableObject()); })
        .doc("A copy, activated; a new one when the pool is empty and below its size.")
        .method("NextAvailableObject",
                [](GameObjectPool& p) { return Ref<SceneObject>(p.NextAvailableObject()); })
        .doc("The same as GetNextAvailableObject.")
        .method("ReturnObjectToPool", [](GameObjectPool& p, const std::string& pool,
                                         SceneObject& obj) { p.ReturnObjectToPool(pool, obj); })
        .doc("Deactivates the object and keeps it, when the pool's name matches.",
             {"poolName", "object"});
    // CreatePool and GetPool give out the shared_ptr itself, so a pool held by a script lives on
    // after another is created under the same name. Get never grows a pool; a script that wants
    // growth calls GetNextAvailableObject on the pool.
    classes.define<ObjectPoolManager>("ObjectPoolManager")
        .doc("Keeps the object pools by name.")
        .base<Manager>()
        .method("CreatePool", &ObjectPoolManager::CreatePool)
        .doc("Creates a pool of copies of an object, with its first and largest size; returns it.",
             {"poolName", "size", "maxSize", "prefab"})
        .method("GetPool", &ObjectPoolManager::GetPool)
        .doc("The named pool, or nil.", {"poolName"})
        .method("Get", [](ObjectPoolManager& m,
                          const std::string& name) { return Ref<SceneObject>(m.Get(name)); })
        .doc("Takes an object from the named pool, or nil.", {"poolName"})
        .method("Release", &ObjectPoolManager::Release)
        .doc("Puts an object back into the named pool.", {"poolName", "object"});
}

}  // namespace

void PoolBindings::bind(engine::lua::ClassRegistry& classes) {
    bindPools(classes);
}

}  // namespace city
