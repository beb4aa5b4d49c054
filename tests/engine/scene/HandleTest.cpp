/*
 * Checks that a Ref reads null once its object is destroyed, whichever way the destruction came
 * about. The fixture keeps a Runtime alive for its tests, so destroy() waits for a step to finish
 * while destroyNow() has taken effect when it returns. The last two tests run with no Runtime,
 * where destroy() acts at once and ordinary C++ destruction clears a handle as well. Payload
 * covers objects outside the scene and reports its teardown through a flag that the test owns.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Recorder.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

using namespace engine;

namespace {

// A non-scene object, like an asset, that tells when its payload goes.
class Payload : public Object {
public:
    explicit Payload(bool* released) : Object("payload"), released_(released) {}

protected:
    // Raises the flag first and then hands over to the base, so a test can see the release
    // although the C++ object itself is still on the stack.
    void teardown() override {
        *released_ = true;
        Object::teardown();
    }

private:
    bool* released_;
};

class HandleTest : public ::testing::Test {
protected:
    Runtime runtime;
};

TEST_F(HandleTest, InstanceIdsAreDistinctAndStable) {
    SceneObject& a = SceneObject::create("a");
    SceneObject& b = SceneObject::create("b");
    EXPECT_NE(a.id(), b.id());
    EXPECT_NE(a.id(), a.placement().id());
    int id = a.id();
    a.setName("renamed");
    EXPECT_EQ(a.id(), id);
    EXPECT_EQ(a.name(), "renamed");
}

TEST_F(HandleTest, DeferredDestroyReadsNullOnlyAfterTheFrame) {
    SceneObject& object = SceneObject::create("doomed");
    Recorder& recorder = object.addComponent<Recorder>();
    Ref<SceneObject> handle(object);
    Ref<Recorder> componentHandle(recorder);

    destroy(object);
    EXPECT_TRUE(handle) << "destruction waits for the end of the frame";
    EXPECT_TRUE(handle->isMarkedForDestroy());
    runtime.step();
    EXPECT_FALSE(handle);
    EXPECT_TRUE(handle == nullptr);
    EXPECT_EQ(handle.get(), nullptr);
    EXPECT_FALSE(componentHandle) << "components go with their object";
    EXPECT_TRUE(runtime.scene().rootObjects().empty());
}

TEST_F(HandleTest, DestroyImmediateReadsNullAtOnce) {
    SceneObject& parent = SceneObject::create("parent");
    SceneObject& child = SceneObject::create("child", &parent.placement());
    Ref<SceneObject> parentHandle(parent), childHandle(child);
    destroyNow(parent);
    EXPECT_FALSE(parentHandle);
    EXPECT_FALSE(childHandle);
}

TEST_F(HandleTest, DelayedDestroyWaitsForScaledTime) {
    SceneObject& object = SceneObject::create("later");
    Ref<SceneObject> handle(object);
    destroy(object, 0.5f);
    // Two frames of 0.2 reach 0.4, short of the 0.5 delay. The third brings 0.6, and the object is
    // gone when that step returns.
    runtime.stepFrames(2, 0.2);
    EXPECT_TRUE(handle);
    runtime.step(0.2);
    EXPECT_FALSE(handle);
}

TEST_F(HandleTest, EqualityIsIdentityEvenAfterDestruction) {
    SceneObject& a = SceneObject::create("a");
    SceneObject& b = SceneObject::create("b");
    Ref<SceneObject> a1(a), a2 = ref(a), b1(b);
    // A handle to the base type must keep the identity, so that handles of different static types
    // still compare equal.
    Ref<Object> asObject = a1;
    EXPECT_EQ(a1, a2);
    EXPECT_NE(a1, b1);
    EXPECT_EQ(asObject, a1);
    EXPECT_TRUE(a1 == &a);
    EXPECT_FALSE(a1 == &b);
    std::unordered_set<Ref<SceneObject>> set{a1, b1};
    EXPECT_EQ(set.size(), 2u);
    // From here a1 and b1 both equal nullptr and yet differ from each other, so equality between
    // handles can't rest on get() alone.
    destroyNow(a);
    destroyNow(b);
    EXPECT_EQ(a1, a2) << "still the same (dead) object";
    EXPECT_NE(a1, b1) << "two dead objects are not one another";
    EXPECT_EQ(set.count(a2), 1u) << "hash keeps working after destruction";
    EXPECT_TRUE(a1 == nullptr);
}

TEST_F(HandleTest, CastsFollowTheDynamicType) {
    SceneObject& object = SceneObject::create("o");
    Recorder& recorder = object.addComponent<Recorder>();
    Ref<Object> plain(recorder);
    EXPECT_EQ(plain.as<Recorder>().get(), &recorder);
    // A cast succeeds for a base class of the dynamic type too. An unrelated type or an empty
    // handle gives an empty handle, not an error.
    EXPECT_EQ(plain.as<SwitchableComponent>().get(), &recorder);
    EXPECT_FALSE(plain.as<Placement>());
    EXPECT_FALSE(Ref<Object>().as<Recorder>());
}

TEST_F(HandleTest, NonSceneObjectsAreDestroyedTheSameWay) {
    bool released = false;
    Payload payload(&released);
    Ref<Payload> handle(payload);
    // The payload lives on the stack, so destroying it ends its engine life but must not free its
    // memory. The isDestroyed() call at the end depends on that.
    destroy(payload);
    EXPECT_TRUE(handle);
    EXPECT_FALSE(released);
    runtime.step();
    EXPECT_TRUE(released);
    EXPECT_FALSE(handle);
    EXPECT_TRUE(payload.isDestroyed());
}

TEST(HandleWithoutRuntime, DeletedObjectReadsNull) {
    // Declared outside the block so that it outlives the object it points to.
    Ref<Object> handle;
    {
        Object object("temporary");
        handle = Ref<Object>(object);
        EXPECT_EQ(handle.get(), &object);
    }
    EXPECT_FALSE(handle);
}

TEST(HandleWithoutRuntime, DestroyWithoutALoopIsImmediate) {
    bool released = false;
    Payload payload(&released);
    destroy(payload);
    EXPECT_TRUE(released);
}

}  // namespace
