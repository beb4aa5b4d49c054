// Markers and the picking log on real world panels of a UI package built by
// the bundle builder.
#include <gtest/gtest.h>

#include <string>

#include "assembly/GameApp.h"
#include "engine/assets/AssetBundle.h"
#include "engine/gui/Button.h"
#include "engine/gui/Extensions.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"
#include "engine/gui/WorldPanel.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PickBox.h"
#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "map/MainRay.h"
#include "map/MapItem.h"
#include "resources/BundleFixture.h"

namespace city::test {
namespace {

// "Marker" is a button component (its root made by an extension), "Plain"
// the same as a plain group, "Sign" a group holding the button "n0".
constexpr const char* kPackage = R"({"name": "Map", "items": [
    {"id": "Marker", "type": "component", "size": [60, 30]},
    {"id": "Plain", "type": "component", "size": [60, 30]},
    {"id": "Sign", "type": "component", "size": [100, 40], "children": [
        {"kind": "button", "name": "n0", "title": "Fire Station", "size": [100, 40]}]}]})";

// Builds a real UI package into a bundle, loads it and puts its components on world panels. A
// camera at z -10 sees 10 units of height around the origin and also carries the MainRay that
// picks signs on release. Each test creates only the markers or signs it needs.
class WorldPanelTest : public BundleFixture {
protected:
    WorldPanelTest() {
        GameApp::install();
        writeSource("map.json", kPackage);
        build(R"({"ui/map": [{"file": "map.json", "name": "package", "type": "text"}]})");
        engine::gui::Packages::instance().add(
            engine::AssetBundle::loadFromFile((streamingAssets() / "ui/map").string()));
        // Swaps the root of "Marker" for a Button whenever a panel creates it, so it has to be
        // registered before any panel takes that URL. "Plain" has the same size and no such entry,
        // which makes it the counterexample.
        engine::gui::Extensions::instance().set("ui://Map/Marker", []() -> engine::gui::Group& {
            return engine::gui::Stage::create<engine::gui::Button>();
        });
        auto& eye = engine::SceneObject::create("eye");
        eye.setTag(engine::Camera::kMainCameraTag);
        eye.placement().setPosition({0, 0, -10});
        camera_ = &eye.addComponent<engine::Camera>();
        camera_->setOrthographic(true);
        camera_->setOrthographicSize(5);
        ray_ = &eye.addComponent<MainRay>();
    }
    // Both registries are reached through `instance()` and outlive the fixture, so what was added
    // here would otherwise carry over into the next test.
    ~WorldPanelTest() override {
        engine::gui::Extensions::instance().remove("ui://Map/Marker");
        engine::gui::Packages::instance().clear();
    }

    // A marker whose child "UIPanel" holds a world panel of `url`.
    MapItem& marker(const std::string& url) {
        // The panel child is made first and MapItem added last, so the marker finds a complete
        // hierarchy whenever it looks.
        auto& object = engine::SceneObject::create("marker");
        auto& holder = engine::SceneObject::create(MapItem::kPanelChild, &object.placement());
        holder.addComponent<engine::gui::WorldPanel>().setUrl(url);
        return object.addComponent<MapItem>();
    }
    // A picking box at `x` with a world panel of `url` on a child.
    engine::SceneObject& sign(float x, const std::string& url) {
        // The box is on the parent and the panel on its child, so a hit has to be followed down
        // from the box to reach the button. The box is 2 wide: at x 3 it covers 2 to 4.
        auto& object = engine::SceneObject::create("sign");
        object.placement().setPosition({x, 0, 0});
        object.addComponent<engine::PickBox>().setSize({2, 2, 2});
        auto& face = engine::SceneObject::create("face", &object.placement());
        face.addComponent<engine::gui::WorldPanel>().setUrl(url);
        return object;
    }
    // Presses and lifts one finger at a world point. Each half gets its own step, so the press and
    // the release are seen in different frames.
    void releaseAt(glm::vec2 world) {
        const glm::vec2 at(camera_->worldToScreen({world, 0}));
        runtime_.input().touchBegan(0, at);
        runtime_.step();
        runtime_.input().touchEnded(0, at);
        runtime_.step();
    }

    // Both are built on the base fixture's runtime before the constructor body runs, so panels and
    // boxes created later find them in place.
    engine::Physics physics_{runtime_};
    engine::gui::Stage stage_{runtime_};
    engine::Camera* camera_ = nullptr;
    MainRay* ray_ = nullptr;
};

TEST_F(WorldPanelTest, AMarkerFindsItsButtonAndDrawOrderOnThePanel) {
    MapItem& item = marker("ui://Map/Marker");
    runtime_.step();
    engine::gui::Button* button = item.getComponent();
    ASSERT_NE(button, nullptr);
    ASSERT_NE(item._panel.get(), nullptr);
    // The button is the panel's content itself, not something inside it, because the extension
    // made the root.
    EXPECT_EQ(button, item._panel->content());
    // A z of 0 shows the scale was read from the button; without one it is 1 on all three axes, as
    // in the next test.
    EXPECT_EQ(item.initScale, glm::vec3(1, 1, 0));
    item.setSortingOrder(7);
    EXPECT_EQ(item._panel->sortingOrder(), 7);
    EXPECT_EQ(item.GetSortingOrder(), 7);
}

TEST_F(WorldPanelTest, APanelWhoseRootIsNoButtonGivesNone) {
    MapItem& item = marker("ui://Map/Plain");
    runtime_.step();
    // The panel is there, but its root is a plain group, so the marker has no button and keeps the
    // default scale.
    EXPECT_EQ(item.getComponent(), nullptr);
    EXPECT_EQ(item.initScale, glm::vec3(1.0f));
    item.setSortingOrder(3);
    EXPECT_EQ(item.GetSortingOrder(), 3) << "the order still goes to the panel";
}

TEST_F(WorldPanelTest, AReleaseOverAPanelsBoxLogsItsButtonTitle) {
    sign(3, "ui://Map/Sign");
    sign(-3, "ui://Map/Plain");
    runtime_.step();
    // The two releases that must log nothing come first, while the title is still empty. After a
    // hit, an old title could not be told from a new one.
    releaseAt({-3, 0});
    EXPECT_EQ(ray_->lastTitle(), "") << "a panel without a button n0";
    releaseAt({0, 0});
    EXPECT_EQ(ray_->lastTitle(), "") << "no box there";
    // Off the centre of the box on purpose: anywhere within x 2 to 4 and y -1 to 1 counts.
    releaseAt({3.5f, 0.5f});
    EXPECT_EQ(ray_->lastTitle(), "Fire Station");
}

}  // namespace
}  // namespace city::test
