// Section overlays: taps seen by the stage camera, the press animation, tint
// and fade; markers: taps and the button's press animation.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "engine/assets/AssetBundle.h"
#include "engine/assets/build/BundleBuilder.h"
#include "engine/gui/Button.h"
#include "engine/gui/GuiTypes.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "engine/gui/WorldPanel.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenRunner.h"
#include "map/MapItem.h"
#include "map/SecMgr.h"

namespace {

using city::MapItem;
using city::SecMgr;
using engine::SceneObject;

// Ten milliseconds a frame, so frame counts read as time: 5 steps are 0.05 s, half of the 0.1 s
// click animation, and 200 steps fill a 2 s fade.
constexpr double kStep = 0.01;

// `half` is half the side in the object's own units, so the placement's scale enlarges the square:
// 0.25 under a scale of 2 reaches 0.5 world units to each side.
engine::PolygonCollider& addSquare(SceneObject& object, float half) {
    auto& shape = object.addComponent<engine::PolygonCollider>();
    shape.setPoints({{-half, -half}, {half, -half}, {half, half}, {-half, half}});
    return shape;
}

// A section at the origin, scaled by 2, whose only polygon sits on a child: local x 3 becomes
// world x 6, and the square covers x 5.5 to 6.5 and y -0.5 to 0.5. The section itself has a
// drawable but no polygon, so a hit proves that the search goes down to children.
class SectionTest : public ::testing::Test {
protected:
    SectionTest() {
        // SecMgr was already added by the member initialisers, so this scale must be in place
        // before the first step below for `initScale` to come out as (2, 2, 1).
        section_.placement().setLocalScale({2, 2, 1});
        sprite_ = &section_.addComponent<engine::SpriteDrawable>();
        // White but fully transparent: the fade test starts from alpha 0 and can tell that only
        // alpha moves.
        sprite_->material()->setColor({1, 1, 1, 0});
        auto& part = SceneObject::create("part", &section_.placement());
        part.placement().setLocalPosition({3, 0, 0});
        addSquare(part, 0.25f);
        runtime.step(kStep);
    }
    // An orthographic camera named as the UI stage's, at the origin looking
    // along +z with half-height 5 (108 pixels a unit on 1920 x 1080).
    void addStageCamera() {
        auto& object = SceneObject::create(SecMgr::kStageCamera);
        object.placement().setPosition({0, 0, -10});
        auto& camera = object.addComponent<engine::Camera>();
        camera.setOrthographic(true);
        camera.setOrthographicSize(5);
        // The camera stays disabled, and taps are still expected to be converted through it.
        camera.setEnabled(false);
    }
    // World to pixels for both cameras used here: 1080 pixels over 2 * 5 units give 108 a unit,
    // counted from the screen's middle at (960, 540). World (6, 0) becomes (1608, 540).
    static glm::vec3 screenOf(glm::vec2 world) {
        return {960 + world.x * 108, 540 + world.y * 108, 0};
    }

    // Must stay the first member: physics and tweens are constructed with a reference to it and
    // are destroyed before it.
    engine::Runtime runtime;
    engine::Physics physics{runtime};
    engine::tween::TweenRunner tweens{runtime};
    SceneObject& section_ = SceneObject::create("section");
    SecMgr& sec_ = section_.addComponent<SecMgr>();
    engine::SpriteDrawable* sprite_ = nullptr;
};

TEST_F(SectionTest, TapsNeedTheStageCameraAndHitAnyPolygonBelow) {
    // The same tap that hits below misses here, so the missing camera is the only cause.
    EXPECT_FALSE(sec_.Isclick(screenOf({6, 0})));
    addStageCamera();
    EXPECT_TRUE(sec_.Isclick(screenOf({6, 0}))) << "the part's square, scaled by 2, around x 6";
    // `checkPoint` keeps the tap converted back to world units.
    EXPECT_NEAR(sec_.checkPoint.x, 6.0f, 1e-3f);
    // Either side of the square's right edge at 6.5: 6.4 is inside, 6.6 outside. The section's own
    // middle, tried last, has no polygon.
    EXPECT_TRUE(sec_.Isclick(screenOf({6.4f, 0.4f})));
    EXPECT_FALSE(sec_.Isclick(screenOf({6.6f, 0})));
    EXPECT_FALSE(sec_.Isclick(screenOf({0, 0})));
    section_.placement().child(0).sceneObject().setActive(false);
    EXPECT_FALSE(sec_.Isclick(screenOf({6, 0}))) << "a hidden part is not tested";
}

TEST_F(SectionTest, AClickShrinksThenRestoresAndItsTweenSpansBoth) {
    EXPECT_EQ(sec_.initScale, glm::vec3(2, 2, 1));
    auto whole = sec_.DoClickAni();
    // The returned tween covers both halves, 0.05 s down and 0.05 s back, so a caller waiting on
    // it waits for the full press.
    EXPECT_FLOAT_EQ(whole->duration(), 0.1f);
    runtime.stepFrames(5, kStep);
    // The turning point at 0.05 s: every axis is at 0.8 of its initial scale, 2 to 1.6 and, for z,
    // 1 to 0.8.
    EXPECT_NEAR(section_.placement().localScale().x, 1.6f, 1e-3f);
    EXPECT_NEAR(section_.placement().localScale().z, 0.8f, 1e-3f);
    EXPECT_FALSE(whole->isComplete());
    // Now at 0.09 s, on the way back but not yet done. The two steps after it reach 0.11 s, one
    // more than needed, so rounding in the summed steps cannot leave the tween just short of its
    // end.
    runtime.stepFrames(4, kStep);
    EXPECT_FALSE(whole->isComplete());
    EXPECT_GT(section_.placement().localScale().x, 1.6f);
    runtime.stepFrames(2, kStep);
    EXPECT_TRUE(whole->isComplete());
    EXPECT_NEAR(section_.placement().localScale().x, 2.0f, 1e-3f);
}

TEST_F(SectionTest, FadesTakeTwoSecondsWhateverTheDuration) {
    // The target 1.5 is limited to 1, and the 0.2 s asked for has no effect: at 0.3 s the alpha is
    // still between 0 and 1.
    sec_.DoVisibleAni(1.5f, 0.2f);
    runtime.stepFrames(30, kStep);
    const float midway = sprite_->material()->color().a;
    EXPECT_GT(midway, 0.0f);
    EXPECT_LT(midway, 1.0f) << "a 0.2 s fade would be over";
    // 30 + 175 steps make 2.05 s, just past the fixed two seconds.
    runtime.stepFrames(175, kStep);
    EXPECT_FLOAT_EQ(sprite_->material()->color().a, 1.0f);
    EXPECT_EQ(glm::vec3(sprite_->material()->color()), glm::vec3(1.0f));
    // A target below the range ends at 0, and a duration of zero still takes the two seconds.
    sec_.DoVisibleAni(-3.0f, 0.0f);
    runtime.stepFrames(205, kStep);
    EXPECT_FLOAT_EQ(sprite_->material()->color().a, 0.0f);
}

TEST_F(SectionTest, TintGoesToTheMaterials) {
    sec_.SetColor("#336699");
    // Hex 33, 66 and 99 are 51, 102 and 153 of 255, hence 0.2, 0.4 and 0.6. Alpha becomes 1,
    // replacing the fixture's 0.
    EXPECT_EQ(sprite_->material()->color(), glm::vec4(0.2f, 0.4f, 0.6f, 1.0f));
    sec_.SetColor("not a colour");
    // Text that is no colour gives zero in all four channels, so the tint also turns the section
    // transparent rather than leaving the old colour.
    EXPECT_EQ(sprite_->material()->color(), glm::vec4(0.0f));
}

// Adds a marker and a camera tagged as the main one, with the same projection as the stage camera
// so that `screenOf` holds here too. No stage camera is created: marker taps work without it. The
// marker's square covers x -2.5 to -1.5 and y 0.5 to 1.5.
class MarkerTest : public SectionTest {
protected:
    MarkerTest() {
        auto& camera = SceneObject::create("Main Camera");
        camera.setTag(engine::Camera::kMainCameraTag);
        camera.placement().setPosition({0, 0, -10});
        auto& view = camera.addComponent<engine::Camera>();
        view.setOrthographic(true);
        view.setOrthographicSize(5);
        marker_.placement().setPosition({-2, 1, 0});
        addSquare(marker_, 0.5f);
    }

    engine::gui::Stage stage{runtime};
    SceneObject& marker_ = SceneObject::create("marker");
    MapItem& item_ = marker_.addComponent<MapItem>();
};

TEST_F(MarkerTest, ATapOnTheMarkersPolygon) {
    runtime.step(kStep);
    EXPECT_TRUE(item_.Isclick(screenOf({-2.4f, 1.4f})));
    EXPECT_FALSE(item_.Isclick(screenOf({-1.4f, 1.0f})));
    // The point is recorded on a miss as well: this is the tap that has just failed.
    EXPECT_NEAR(item_.checkPoint.x, -1.4f, 1e-3f);
}

TEST_F(MarkerTest, WithoutAButtonNothingAnimates) {
    runtime.step(kStep);
    // The marker has no panel child, so there is no button. The scale falls back to ones, the
    // press returns no tween and the order reads 0.
    EXPECT_EQ(item_.getComponent(), nullptr);
    EXPECT_EQ(item_.initScale, glm::vec3(1.0f));
    EXPECT_EQ(item_.DoDownAni(), nullptr);
    EXPECT_EQ(item_.GetSortingOrder(), 0);
    // Nothing to compare: the call only has to return without a button to animate.
    item_.DoClickAni();
}

// The marker's child "UIPanel" shows a UI package component that is a
// button as a whole, in a world panel.
TEST_F(MarkerTest, AWorldPanelUnderUIPanelGivesItsButtonAndDrawOrder) {
    namespace fs = std::filesystem;
    // The random suffix keeps test runs going on at the same time out of each other's folder.
    const fs::path dir =
        fs::temp_directory_path() / ("city-marker-ui-" + std::to_string(std::random_device()()));
    fs::create_directories(dir / "src");
    std::ofstream(dir / "src" / "m.json") << R"({"name": "Marks", "items": [
        {"id": "Marker", "type": "component", "extension": "button", "size": [40, 20]}]})";
    std::ofstream(dir / "src" / "bundles.json")
        << R"({"bundles": {"ui/marks": [{"file": "m.json", "name": "package", "type": "text"}]}})";
    ASSERT_TRUE(engine::BundleBuilder::build(dir / "src", dir / "out").ok);
    engine::gui::Packages::instance().add(
        engine::AssetBundle::loadFromFile((dir / "out" / "ui/marks").string()));
    engine::gui::registerGuiTypes();
    // The child's name is what the marker looks for, and it has to exist with its panel before the
    // step below.
    auto& holder = SceneObject::create(MapItem::kPanelChild, &marker_.placement());
    auto& panel = holder.addComponent<engine::gui::WorldPanel>();
    panel.setUrl("ui://Marks/Marker");
    runtime.step(kStep);
    EXPECT_EQ(item_.getComponent(), panel.content());
    item_.setSortingOrder(12);
    EXPECT_EQ(panel.sortingOrder(), 12);
    EXPECT_EQ(item_.GetSortingOrder(), 12);
    // Taken down from user to source: the panel, the packages, the bundles they came from, then
    // the files on disk.
    engine::destroyNow(holder);
    engine::gui::Packages::instance().clear();
    engine::AssetBundle::unloadAllAssetBundles(true);
    fs::remove_all(dir);
}

TEST_F(MarkerTest, TheButtonShrinksWhilePressedAndComesBack) {
    auto& button = stage.addNew<engine::gui::Button>();
    button.setScale({1.5f, 1.5f});
    // The button is handed over directly, without a panel, and before the first step, so that
    // `initScale` is taken from it. Its z is 0 because a GUI scale has two axes.
    item_._mainView = &button;
    runtime.step(kStep);
    EXPECT_EQ(item_.initScale, glm::vec3(1.5f, 1.5f, 0.0f));
    item_.DoClickAni();
    runtime.stepFrames(6, kStep);
    // Close to the bottom of the press, 1.5 * 0.8 = 1.2. The tolerance is wide because six steps
    // need not land exactly on the turn.
    EXPECT_NEAR(button.scale().x, 1.2f, 0.05f);
    runtime.stepFrames(6, kStep);
    EXPECT_NEAR(button.scale().x, 1.5f, 1e-3f);
    // The down animation follows this rate, 1.5 * 0.5 = 0.75, and unlike the click it ends there:
    // nothing brings the button back.
    item_.downScaleRate = 0.5f;
    auto down = item_.DoDownAni();
    ASSERT_NE(down, nullptr);
    runtime.stepFrames(6, kStep);
    EXPECT_TRUE(down->isComplete());
    EXPECT_NEAR(button.scale().y, 0.75f, 1e-3f);
}

}  // namespace
