// Screen points through the main camera against an object's 2D shapes.
#include <gtest/gtest.h>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "ui/UIPanelClickMgr.h"

namespace city {
namespace {

using engine::SceneObject;

// Checks which screen points UIPanelClickMgr counts as hits on an object's 2D shapes. The fixture
// sets up an orthographic main camera, and screenOf projects world points through that same
// camera, so the cases can be written in world units. Each test adds its own objects, and the
// destructor empties the scene afterwards.
class ColliderClicks : public ::testing::Test {
protected:
    ColliderClicks() {
        runtime_.display().setSize(200, 100);
        auto& eye = SceneObject::create("eye");
        eye.setTag(engine::Camera::kMainCameraTag);
        eye.placement().setPosition({0, 0, -10});
        camera_ = &eye.addComponent<engine::Camera>();
        camera_->setOrthographic(true);
    }
    // The scene is cleared here because physics_ and runtime_ still exist while this body runs;
    // members are destroyed after it.
    ~ColliderClicks() override { runtime_.scene().clear(); }

    // Where a world point shows on screen.
    glm::vec3 screenOf(glm::vec2 world) { return camera_->worldToScreen({world.x, world.y, 0}); }

    engine::Runtime runtime_;
    // Declared after runtime_, which it is built from, so it is also destroyed before it.
    engine::Physics physics_{runtime_};
    engine::Camera* camera_ = nullptr;
};

TEST_F(ColliderClicks, APointCountsWhenThePolygonOrTheBoxHoldsIt) {
    auto& panel = SceneObject::create("panel");
    panel.placement().setPosition({1, 1, 0});
    auto& clicks = panel.addComponent<UIPanelClickMgr>();
    // A triangle over the unit square's lower right half.
    panel.addComponent<engine::PolygonCollider>().setPoints({{0, 0}, {2, 0}, {2, 2}});
    auto& box = panel.addComponent<engine::BoxCollider>();
    box.setSize({1, 1});
    box.setOffset({-1, 1});
    // With the panel at (1, 1) the triangle's world corners are (1, 1), (3, 1) and (3, 3). The box
    // is centred on (0, 2) and reaches from -0.5 to 0.5 across and from 1.5 to 2.5 up.
    const struct {
        glm::vec2 world;
        bool hit;
    } cases[] = {
        {{2.5f, 1.5f}, true},   // in the triangle
        {{1.5f, 2.5f}, false},  // above its diagonal
        {{0.0f, 2.0f}, true},   // in the box left of it
        {{-1.0f, -1.0f}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.world.x << "," << c.world.y);
        EXPECT_EQ(clicks.Isclick(screenOf(c.world)), c.hit);
    }
}

TEST_F(ColliderClicks, WithoutAColliderOrAMainCameraNothingIsHit) {
    auto& bare = SceneObject::create("bare").addComponent<UIPanelClickMgr>();
    EXPECT_FALSE(bare.Isclick(screenOf({0, 0})));
    auto& boxed = SceneObject::create("boxed");
    boxed.addComponent<engine::BoxCollider>().setSize({4, 4});
    auto& clicks = boxed.addComponent<UIPanelClickMgr>();
    // Taken once while the camera is active, so the two checks below differ only in the camera's
    // state.
    const glm::vec3 centre = screenOf({0, 0});
    EXPECT_TRUE(clicks.Isclick(centre));
    camera_->sceneObject().setActive(false);
    EXPECT_FALSE(clicks.Isclick(centre));
}

}  // namespace
}  // namespace city
