// Department areas raise their id in every frame a touch is down, held or
// lifted on them, never for moves, the UI above them or a bad id.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MapSceneFixture.h"
#include "map/DepartmentArea.h"

namespace city::test {
namespace {

// Area 12 covers world x 2.5..3.5, y 1.5..2.5. Area 7 covers x -8.5..-6.5,
// y 4..5, partly under the UI panel (x < -7.04, y > 4.07). The area under
// "north" has no id.
constexpr const char* kAreas = R"({"objects": [
  {"name": "12", "position": [3, 2, 0], "children": [{"name": "area", "components": [
     {"type": "PolygonCollider", "fields": {"points": [[-0.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-0.5, 0.5]]}},
     {"type": "DepartmentArea"}]}]},
  {"name": "7", "position": [-7.5, 4.5, 0], "children": [{"name": "area", "components": [
     {"type": "PolygonCollider", "fields": {"points": [[-1, -0.5], [1, -0.5], [1, 0.5], [-1, 0.5]]}},
     {"type": "DepartmentArea"}]}]},
  {"name": "north", "position": [-3, -2, 0], "children": [{"name": "area", "components": [
     {"type": "PolygonCollider", "fields": {"points": [[-0.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-0.5, 0.5]]}},
     {"type": "DepartmentArea"}]}]}]})";

// Tests put a touch into the input, run single frames and compare the text of the events raised.
// The areas are added to the map first and given one frame before any touch, so they are in place
// when the first test frame runs.
class DepartmentAreaTest : public MapSceneFixture {
protected:
    DepartmentAreaTest() {
        addToMap(kAreas);
        runtime_.step(kFrame);
    }
    // Runs one frame and returns the events it raised.
    std::string frame() {
        // Cleared before the step, so the result holds this frame's events alone.
        clearEvents();
        runtime_.step(kFrame);
        return events();
    }
};

TEST_F(DepartmentAreaTest, EveryPhaseButMovedRaisesTheIdEachFrame) {
    engine::Input& input = runtime_.input();
    const glm::vec2 on = screenOf({3, 2});
    input.touchBegan(0, on);
    EXPECT_EQ(frame(), "OnClickDepartmentArea:12") << "began";
    EXPECT_EQ(frame(), "OnClickDepartmentArea:12") << "held still";
    EXPECT_EQ(frame(), "OnClickDepartmentArea:12") << "still held";
    // 20 px does not leave area 12, since the lift at the same spot raises its id again. The
    // silence comes from the moved phase, not from the position.
    input.touchMoved(0, on + glm::vec2(20, 0));
    EXPECT_EQ(frame(), "") << "moved";
    input.touchEnded(0, on + glm::vec2(20, 0));
    EXPECT_EQ(frame(), "OnClickDepartmentArea:12") << "ended";
    EXPECT_EQ(frame(), "") << "no touch";
    input.touchBegan(0, on);
    EXPECT_EQ(frame(), "OnClickDepartmentArea:12") << "began again";
    // A cancelled touch raises nothing even though it is over the area.
    input.touchCancelled(0, on);
    EXPECT_EQ(frame(), "") << "cancelled";
}

TEST_F(DepartmentAreaTest, ATapRaisesOnlyTheAreaUnderIt) {
    // A tap on an area gives its id twice, once for the frame it begins and once for the frame it
    // is lifted. x = 3.6 is just past the edge at 3.5. Both -6.7 and -8.0 lie in area 7, but -8.0
    // is under the panel. (-3, -2) hits the area whose parent has no numeric name.
    const std::vector<std::pair<glm::vec2, const char*>> cases = {
        {{3.4f, 2.4f}, "OnClickDepartmentArea:12 OnClickDepartmentArea:12"},
        {{3.6f, 2.0f}, ""},
        {{-6.7f, 4.5f}, "OnClickDepartmentArea:7 OnClickDepartmentArea:7"},
        {{-8.0f, 4.5f}, ""},
        {{-3.0f, -2.0f}, ""},
        {{0.0f, 0.0f}, ""},
    };
    for (const auto& [world, expected] : cases) {
        clearEvents();
        tapAt(screenOf(world));
        EXPECT_EQ(events(), expected) << "tap at " << world.x << "," << world.y;
    }
}

TEST_F(DepartmentAreaTest, TheIdIsTheParentsDecimalName) {
    // The whole name must be a number that fits an int: 12a has a trailing letter and 99999999999
    // is above 2147483647. Signs are accepted.
    const std::vector<std::pair<const char*, std::optional<int>>> names = {
        {"12", 12},
        {"0", 0},
        {"-3", -3},
        {"+5", 5},
        {"north", std::nullopt},
        {"12a", std::nullopt},
        {"", std::nullopt},
        {"99999999999", std::nullopt},
    };
    auto& parent = engine::SceneObject::create("parent");
    auto& area =
        engine::SceneObject::create("area", &parent.placement()).addComponent<DepartmentArea>();
    for (const auto& [name, id] : names) {
        // The same area is used throughout, so its id has to follow the parent's current name.
        parent.setName(name);
        EXPECT_EQ(area.areaId(), id) << name;
    }
    // An area without a parent has no name to read and so no id.
    EXPECT_EQ(engine::SceneObject::create("alone").addComponent<DepartmentArea>().areaId(),
              std::nullopt);
}

}  // namespace
}  // namespace city::test
