/*
 * Checks object pools through both of their entrances, the pool itself and the manager that finds
 * pools by name. The two differ when the idle objects run out: asking the pool can create more up
 * to its maximum, while asking the manager yields null. Objects are made from a parsed template or
 * copied from a live object, and they wait inactive under a common root while idle.
 */
#include <gtest/gtest.h>

#include <set>

#include "CoreFixture.h"
#include "core/pools/ObjectPoolManager.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"

namespace city::test {
namespace {

class PoolTest : public CoreFixture {
protected:
    // The base class has already built the runtime, so there is a scene for GameManager to be
    // created in.
    PoolTest()
        : template_(engine::SceneDocument::parse(R"({"objects": [{"name": "Coin"}]})"), "Coin"),
          pools_(engine::SceneObject::create("GameManager").addComponent<ObjectPoolManager>()) {}

    // Looks below the manager's own object, and gives null if there is no root of that name.
    engine::Placement* poolRoot() const { return pools_.placement().find("ObjectPool"); }

    engine::ObjectTemplate template_;
    ObjectPoolManager& pools_;
};

// The pool starts with 2 objects and may hold 3, so the third request creates one and the fourth
// gets null. The set has 3 entries only if no object was handed out twice.
TEST_F(PoolTest, GrowingPathCreatesUpToMaxSize) {
    auto pool = pools_.CreatePool("coins", 2, 3, template_);
    EXPECT_EQ(pool->poolSize(), 2);
    std::set<engine::SceneObject*> handedOut;
    for (int i = 0; i < 3; ++i) {
        engine::SceneObject* coin = pool->GetNextAvailableObject();
        ASSERT_NE(coin, nullptr) << i;
        EXPECT_TRUE(coin->isActive());
        handedOut.insert(coin);
    }
    EXPECT_EQ(handedOut.size(), 3u);
    EXPECT_EQ(pool->poolSize(), 3);
    EXPECT_EQ(pool->GetNextAvailableObject(), nullptr);
}

// The same 2 and 3 as above, but the third Get fails and the size stays at 2, because the
// manager's path does not grow the pool.
TEST_F(PoolTest, ManagerGetHandsOutOnlyIdleObjects) {
    pools_.CreatePool("coins", 2, 3, template_);
    engine::log::ScopedCapture log;
    EXPECT_NE(pools_.Get("coins"), nullptr);
    EXPECT_NE(pools_.Get("coins"), nullptr);
    EXPECT_EQ(pools_.Get("coins"), nullptr);
    EXPECT_TRUE(log->contains("No object available & cannot grow pool: coins"));
    EXPECT_TRUE(
        log->contains("No object available in pool. Consider setting fixedSize to false.: coins"));
    EXPECT_EQ(pools_.GetPool("coins")->poolSize(), 2);

    EXPECT_EQ(pools_.Get("gems"), nullptr);
    EXPECT_TRUE(log->contains("Invalid pool name specified: gems"));
}

TEST_F(PoolTest, IdleObjectsWaitInactiveUnderThePoolRootKeepingLocalPlacement) {
    auto pool = pools_.CreatePool("coins", 1, 1, template_);
    ASSERT_NE(poolRoot(), nullptr);
    EXPECT_EQ(&poolRoot()->parent()->sceneObject(), &pools_.sceneObject());
    // Moving the root away from the origin makes local and world positions differ. The coin's
    // local (1, 2, 3) must survive the change of parent in Release, so its world position is free
    // to jump.
    pools_.placement().setPosition({100, 0, 0});

    engine::SceneObject* coin = pools_.Get("coins");
    ASSERT_NE(coin, nullptr);
    engine::SceneObject& elsewhere = engine::SceneObject::create("elsewhere");
    coin->placement().setParent(&elsewhere.placement());
    coin->placement().setLocalPosition({1, 2, 3});

    pools_.Release("coins", *coin);
    EXPECT_FALSE(coin->isActive());
    EXPECT_EQ(coin->placement().parent(), poolRoot());
    EXPECT_EQ(coin->placement().localPosition(), glm::vec3(1, 2, 3));
    EXPECT_EQ(pools_.Get("coins"), coin);
}

// Idle objects form a stack. After a and then b are returned, b lies on top and comes out first,
// with a next; the third, never used, stays below them.
TEST_F(PoolTest, LastReturnedIsHandedOutFirst) {
    auto pool = pools_.CreatePool("coins", 3, 3, template_);
    engine::SceneObject* a = pool->GetNextAvailableObject();
    engine::SceneObject* b = pool->GetNextAvailableObject();
    pool->ReturnObjectToPool("coins", *a);
    pool->ReturnObjectToPool("coins", *b);
    EXPECT_EQ(pool->GetNextAvailableObject(), b);
    EXPECT_EQ(pool->GetNextAvailableObject(), a);
}

// The name passed must match the pool's own. On a mismatch the coin stays active under its holder
// and does not become available.
TEST_F(PoolTest, ReturningUnderAnotherPoolsNameIsRefused) {
    auto coins = pools_.CreatePool("coins", 1, 1, template_);
    engine::SceneObject* coin = coins->GetNextAvailableObject();
    engine::SceneObject& holder = engine::SceneObject::create("holder");
    coin->placement().setParent(&holder.placement());
    engine::log::ScopedCapture log;
    coins->ReturnObjectToPool("gems", *coin);
    EXPECT_TRUE(log->contains("Trying to add object to incorrect pool coins "));
    EXPECT_TRUE(coin->isActive());
    EXPECT_EQ(coin->placement().parent(), &holder.placement());
    EXPECT_EQ(coins->availableCount(), 0);

    // The manager fails earlier, since it finds no pool under this name at all.
    pools_.Release("gems", *coin);
    EXPECT_TRUE(log->contains("No pool available with name: gems"));
}

// A live object serves as the source too, and its children are copied with it, as the Shine lookup
// shows. A second pool of the same name takes the place of the first in the manager.
TEST_F(PoolTest, PoolsCopyLiveObjectsAndReplaceByName) {
    engine::SceneObject& original = engine::SceneObject::create("Gem");
    engine::SceneObject::create("Shine", &original.placement());
    auto first = pools_.CreatePool("gems", 1, 2, original);
    auto second = pools_.CreatePool("gems", 2, 2, original);
    EXPECT_EQ(pools_.GetPool("gems"), second);
    EXPECT_NE(first, second);
    engine::SceneObject* gem = pools_.Get("gems");
    ASSERT_NE(gem, nullptr);
    EXPECT_NE(gem, &original);
    EXPECT_NE(gem->placement().find("Shine"), nullptr);
    EXPECT_EQ(pools_.GetPool("none"), nullptr);
}

}  // namespace
}  // namespace city::test
