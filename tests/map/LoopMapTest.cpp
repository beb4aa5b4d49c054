// Four background tiles around a moving camera.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "map/LoopMap.h"

namespace {

using city::LoopMap;
using engine::SceneObject;

// Tile width and height in world units. The block starts at the position divided by the tile size,
// rounded down, and extends one tile right and up: x = 40 gives 1.07, so columns 1 and 2, and y =
// -5 gives -0.2, so rows -1 and 0.
constexpr float kW = 37.315f;
constexpr float kH = 24.875f;

class LoopMapTest : public ::testing::Test {
protected:
    LoopMapTest() {
        for (int i = 0; i < 4; ++i) {
            auto& tile = SceneObject::create("tile" + std::to_string(i));
            // Far from any expected place and at z = 3, so a tile the loop fails to move, or whose
            // z it leaves alone, is noticed.
            tile.placement().setPosition({-100.0f, -100.0f, 3.0f});
            tiles_[i] = &tile.placement();
        }
    }
    LoopMap& addLoop(size_t tiles) {
        LoopMap& loop = camera_.addComponent<LoopMap>();
        for (size_t i = 0; i < tiles; ++i)
            loop.baseMaps.emplace_back(tiles_[i]);
        return loop;
    }
    // Tiles are expected in the order lower left, lower right, upper left, upper right.
    void expectTiles(const std::array<glm::vec2, 4>& expected, const char* when) {
        for (int i = 0; i < 4; ++i) {
            const glm::vec3 at = tiles_[i]->position();
            EXPECT_NEAR(at.x, expected[i].x, 1e-3f) << when << " tile " << i;
            EXPECT_NEAR(at.y, expected[i].y, 1e-3f) << when << " tile " << i;
            EXPECT_EQ(at.z, 0.0f) << when << " tile " << i;
        }
    }

    engine::Runtime runtime;
    // Members are built from top to bottom, so the runtime exists before this object is created.
    SceneObject& camera_ = SceneObject::create("camera");
    std::array<engine::Placement*, 4> tiles_{};
};

TEST_F(LoopMapTest, TilesSurroundTheObjectWherever) {
    struct Case {
        glm::vec2 at;
        std::array<glm::vec2, 4> tiles;
    };
    // The negative positions show the rounding goes down, not towards zero: -1 belongs to tile -1,
    // and -80 / 37.315 = -2.14 to tile -3.
    const std::vector<Case> cases = {
        {{40, -5}, {{{kW, -kH}, {2 * kW, -kH}, {kW, 0}, {2 * kW, 0}}}},
        {{1, 1}, {{{0, 0}, {kW, 0}, {0, kH}, {kW, kH}}}},
        {{-1, -1}, {{{-kW, -kH}, {0, -kH}, {-kW, 0}, {0, 0}}}},
        {{-80, 60}, {{{-3 * kW, 2 * kH}, {-2 * kW, 2 * kH}, {-3 * kW, 3 * kH}, {-2 * kW, 3 * kH}}}},
    };
    addLoop(4);
    for (const Case& c : cases) {
        camera_.placement().setPosition({c.at, -10.0f});
        runtime.step();
        expectTiles(c.tiles, "at a point");
    }
}

TEST_F(LoopMapTest, CrossingATileEdgeMovesTheBlockByOneTile) {
    addLoop(4);
    camera_.placement().setPosition({kW - 0.3f, 2.0f, -10.0f});
    runtime.step();
    expectTiles({{{0, 0}, {kW, 0}, {0, kH}, {kW, kH}}}, "before the edge");
    // Six steps of 0.1 take x from 0.3 before the edge to 0.3 past it.
    for (int i = 0; i < 6; ++i) {
        camera_.placement().moveBy({0.1f, 0.0f, 0.0f});
        runtime.step();
    }
    expectTiles({{{kW, 0}, {2 * kW, 0}, {kW, kH}, {2 * kW, kH}}}, "after the edge");
    // y goes from 2 to -0.5, just under the row's lower edge at 0.
    for (int i = 0; i < 5; ++i) {
        camera_.placement().moveBy({0.0f, -0.5f, 0.0f});
        runtime.step();
    }
    expectTiles({{{kW, -kH}, {2 * kW, -kH}, {kW, 0}, {2 * kW, 0}}}, "below the bottom edge");
}

TEST_F(LoopMapTest, StartLaysTheBlockAtTheOriginAndOtherCountsDoNothing) {
    LoopMap& loop = addLoop(4);
    // Called directly, before any frame has run, so the layout comes from start alone.
    loop.start();
    expectTiles({{{0, 0}, {kW, 0}, {0, kH}, {kW, kH}}}, "at start");

    LoopMap& three = SceneObject::create("other").addComponent<LoopMap>();
    auto& a = SceneObject::create("a").placement();
    a.setPosition({5, 5, 5});
    // Three entries are not the four a block needs, so the tile must keep its position, z
    // included.
    three.baseMaps = {&a, &a, &a};
    runtime.step();
    EXPECT_EQ(a.position(), glm::vec3(5, 5, 5));
}

}  // namespace
