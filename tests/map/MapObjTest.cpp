// Day and night, the home building's images and the flag relays of a map.
#include <gtest/gtest.h>

#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "map/HomeBuildingItem.h"
#include "map/MapObj.h"

namespace {

using city::HomeBuildingItem;
using city::MapObj;
using engine::SceneObject;

// Builds the map and its home by hand, without bundles, so these tests cover just what happens
// inside the call. runtime is declared before map because members are initialised in that order,
// and the map's scene object needs a runtime in place.
class MapObjTest : public ::testing::Test {
protected:
    // A home building with both images, placed in the map's container.
    HomeBuildingItem& addHome() {
        SceneObject& container = SceneObject::create("home", &map.sceneObject().placement());
        map.homeBuilding = container;
        SceneObject& house = SceneObject::create("house", &container.placement());
        HomeBuildingItem& home = house.addComponent<HomeBuildingItem>();
        home.dayObj = SceneObject::create("day", &house.placement());
        home.nightObj = SceneObject::create("night", &house.placement());
        return home;
    }

    engine::Runtime runtime;
    MapObj& map = SceneObject::create("map").addComponent<MapObj>();
};

TEST_F(MapObjTest, DayAndNightSwitchOverlayAndHomeImages) {
    HomeBuildingItem& home = addHome();
    SceneObject& overlay = SceneObject::create("nightOverlay", &map.sceneObject().placement());
    map.nightObj = overlay;
    // One call drives both the map's overlay and the images of the house in its container. Going
    // to day and back shows that each pair switches in both directions.
    map.SetDayOrNight(false);
    EXPECT_FALSE(map.isNight);
    EXPECT_FALSE(overlay.isActive());
    EXPECT_TRUE(home.dayObj->isActive());
    EXPECT_FALSE(home.nightObj->isActive());
    map.SetDayOrNight(true);
    EXPECT_TRUE(map.isNight);
    EXPECT_TRUE(overlay.isActive());
    EXPECT_FALSE(home.dayObj->isActive());
    EXPECT_TRUE(home.nightObj->isActive());
}

TEST_F(MapObjTest, WithoutOverlayTheMapStaysAtNight) {
    HomeBuildingItem& home = addHome();
    // Without nightObj the map's own state does not change, yet the house still shows its day
    // image. isNight and the images can therefore differ.
    map.SetDayOrNight(false);
    EXPECT_TRUE(map.isNight);
    EXPECT_TRUE(home.dayObj->isActive());
    EXPECT_FALSE(home.nightObj->isActive());
}

TEST_F(MapObjTest, ShortAddressRemovesTheHomeBuildingOnlyAfterOneWasShown) {
    addHome();
    // No address has been recorded yet, so the house placed by hand survives.
    map.SetHomeBuilding("");
    EXPECT_EQ(map.homeBuilding->children().size(), 1u);
    // Setting the field directly stands for a house shown earlier, without a load. The address x
    // is too short to load from: it is stored as it is and the container is emptied within the
    // call.
    map.homeBuildUrl = "city/home@house";
    map.SetHomeBuilding("x");
    EXPECT_EQ(map.homeBuildUrl, "x");
    EXPECT_TRUE(map.homeBuilding->children().empty());
}

}  // namespace
