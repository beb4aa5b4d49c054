// The sea grid's path search: neighbour order and bounds, hand-checked paths,
// and the fast search against the literal one on generated grids.
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <vector>

#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "sea/LiteralSeaSearch.h"
#include "sea/SeaMapObj.h"
#include "sea/SeaOpenSet.h"

namespace {

using city::SeaCell;
using city::SeaMapObj;

// The tests run AStarSearchPath on small grids and read the outcome back through GetPathData,
// costOf and hadSearch. Hand-made cases pin down neighbour order, bounds, step cost and errors.
// Generated ones compare the map and its open set with LiteralSeaSearch, a plain model that must
// agree in order as well as in result. A map keeps its search records, so a test either makes a
// new map for each search or calls ClearSearchPath in between.
class SeaSearchTest : public ::testing::Test {
protected:
    // The arguments are half sizes: with 10, the searchable x runs from -9 to 9. Each call creates
    // a separate map, so obstacles and search records do not carry over.
    SeaMapObj& makeMap(int halfWidth, int halfHeight) {
        SeaMapObj& map = engine::SceneObject::create("sea").addComponent<SeaMapObj>();
        map.setMapWidth(halfWidth);
        map.setMapHeight(halfHeight);
        return map;
    }

    // The cells from `end` back to the start through the predecessors.
    static std::vector<SeaCell> pathBack(const SeaMapObj& map, SeaCell end) {
        std::vector<SeaCell> path{end};
        // The start is stored as its own predecessor, which ends the walk. An end that the search
        // never reached makes GetPathData throw.
        while (map.GetPathData(path.back()) != path.back())
            path.push_back(map.GetPathData(path.back()));
        return path;
    }

    engine::Runtime runtime;
};

TEST_F(SeaSearchTest, NeighboursComeInOrderWithinTheBoundEachStepCrosses) {
    // The order is part of the contract: y + 1 straight, left and right, then right and left, then
    // y - 1 straight, left and right. At (9, 7) each step to x = 10 or y = 8 drops out, which
    // leaves three. From (10, 0) the step to (10, 1) stays, because it crosses only a y bound.
    const struct {
        SeaCell target;
        std::vector<SeaCell> obstacles;
        std::vector<SeaCell> expected;
    } cases[] = {
        {{0, 0}, {}, {{0, 1}, {-1, 1}, {1, 1}, {1, 0}, {-1, 0}, {0, -1}, {-1, -1}, {1, -1}}},
        {{0, 0}, {{0, 1}, {1, -1}, {0, 1}}, {{-1, 1}, {1, 1}, {1, 0}, {-1, 0}, {0, -1}, {-1, -1}}},
        {{9, 7}, {}, {{8, 7}, {9, 6}, {8, 6}}},
        {{-9, -7}, {}, {{-9, -6}, {-8, -6}, {-8, -7}}},
        {{9, 0}, {}, {{9, 1}, {8, 1}, {8, 0}, {9, -1}, {8, -1}}},
        {{0, 7}, {}, {{1, 7}, {-1, 7}, {0, 6}, {-1, 6}, {1, 6}}},
        {{-9, 0}, {}, {{-9, 1}, {-8, 1}, {-8, 0}, {-9, -1}, {-8, -1}}},
        // Outside the grid only the bound a step crosses is tested.
        {{10, 0}, {}, {{10, 1}, {9, 1}, {9, 0}, {10, -1}, {9, -1}}},
        {{0, -8}, {}, {{0, -7}, {-1, -7}, {1, -7}, {1, -8}, {-1, -8}}},
    };
    for (const auto& c : cases) {
        SeaMapObj& map = makeMap(10, 8);
        for (SeaCell o : c.obstacles)
            map.AddObstacle(o.x, o.y);
        EXPECT_EQ(map.GetNeighbors(c.target), c.expected)
            << "around " << city::describeCell(c.target);
    }
}

TEST_F(SeaSearchTest, TheSearchableRangeIsOpenAtBothEnds) {
    // With half sizes 10 and 8 the last reachable cells have |x| = 9 and |y| = 7. A coordinate
    // equal to the half size is already out.
    const struct {
        SeaCell end;
        bool reached;
    } cases[] = {{{9, 7}, true},   {{-9, -7}, true}, {{10, 0}, false},
                 {{0, -8}, false}, {{0, 8}, false},  {{-10, 0}, false}};
    for (const auto& c : cases) {
        SeaMapObj& map = makeMap(10, 8);
        EXPECT_EQ(map.AStarSearchPath({0, 0}, c.end), c.reached) << city::describeCell(c.end);
    }
}

TEST_F(SeaSearchTest, DiagonalStepsCostOneAndThePathReadsBack) {
    SeaMapObj& map = makeMap(10, 10);
    ASSERT_TRUE(map.AStarSearchPath({0, 0}, {2, 2}));
    EXPECT_EQ(pathBack(map, {2, 2}), (std::vector<SeaCell>{{2, 2}, {1, 1}, {0, 0}}));
    // Two diagonal steps cost 2. Without diagonals the same goal would be four steps away.
    EXPECT_EQ(map.costOf({2, 2}), 2);
}

TEST_F(SeaSearchTest, PathsGoAroundObstaclesCountedWithDuplicatesUntilCleared) {
    SeaMapObj& map = makeMap(6, 6);
    // A wall on x = 1 from y = -5 to 3; one cell listed twice.
    for (int y = -5; y <= 3; ++y)
        map.AddObstacle(1, y);
    // The obstacle list keeps duplicates, so nine wall cells and this one make 10.
    map.AddObstacle(1, 0);
    EXPECT_EQ(map.obstacle().size(), 10u);
    ASSERT_TRUE(map.AStarSearchPath({0, 0}, {2, 0}));
    const std::vector<SeaCell> path = pathBack(map, {2, 0});
    for (SeaCell cell : path)
        EXPECT_FALSE(map.isObstacle(cell)) << city::describeCell(cell);
    EXPECT_EQ(map.costOf({2, 0}), 8);  // up to the gap at (1, 4) and back down

    map.CleareObstacle();
    EXPECT_TRUE(map.obstacle().empty());
    // The records of the first search have to go before the same map can search again. With the
    // wall gone, the path is the straight line of two steps.
    map.ClearSearchPath();
    ASSERT_TRUE(map.AStarSearchPath({0, 0}, {2, 0}));
    EXPECT_EQ(pathBack(map, {2, 0}), (std::vector<SeaCell>{{2, 0}, {1, 0}, {0, 0}}));
}

TEST_F(SeaSearchTest, AWalledInGoalFailsAfterSearchingEveryReachableCell) {
    SeaMapObj& map = makeMap(5, 5);
    for (int x = 1; x <= 3; ++x)
        for (int y = 1; y <= 3; ++y)
            if (x != 2 || y != 2) map.AddObstacle(x, y);
    EXPECT_FALSE(map.AStarSearchPath({-3, -3}, {2, 2}));
    // A half size of 5 gives 9 by 9 = 81 cells. The ring of eight obstacles and the goal inside it
    // are never reached, which leaves 72.
    EXPECT_EQ(map.hadSearch().size(), 81u - 9u);
    EXPECT_EQ(map.openCount(), 0u);
    EXPECT_THROW(map.GetPathData({2, 2}), std::out_of_range);
}

TEST_F(SeaSearchTest, ASearchMayStartOnABlockedCellButNotEndOnOne) {
    SeaMapObj& map = makeMap(4, 4);
    map.AddObstacle(0, 0);
    map.AddObstacle(3, 3);
    // The start cell is not tested against the obstacles, while an end is reached only as a
    // neighbour, and blocked neighbours are left out.
    EXPECT_TRUE(map.AStarSearchPath({0, 0}, {2, 1}));
    map.ClearSearchPath();
    EXPECT_FALSE(map.AStarSearchPath({0, 1}, {3, 3}));
}

TEST_F(SeaSearchTest, SearchingAgainWithoutClearingIsRefused) {
    SeaMapObj& map = makeMap(4, 4);
    ASSERT_TRUE(map.AStarSearchPath({0, 0}, {2, 2}));
    // The refusal depends on the records left by the first search, not on the goal, which differs
    // here.
    EXPECT_THROW(map.AStarSearchPath({0, 0}, {1, 1}), std::logic_error);
    map.ClearSearchPath();
    EXPECT_TRUE(map.AStarSearchPath({0, 0}, {1, 1}));
}

TEST_F(SeaSearchTest, GridHalfSizesOutsideTheCapAreRefusedAndKept) {
    SeaMapObj& map = makeMap(3, 3);
    // One below the range, one above the cap and a very large value all throw before anything is
    // stored, so both sizes remain 3.
    for (int bad : {-1, SeaMapObj::kMaxHalfSize + 1, 2000000000}) {
        EXPECT_THROW(map.setMapWidth(bad), std::out_of_range);
        EXPECT_THROW(map.setMapHeight(bad), std::out_of_range);
    }
    EXPECT_EQ(map.mapWidth(), 3);
    EXPECT_EQ(map.mapHeight(), 3);
}

// The open set takes the lowest score, ties to the lowest storage slot, freed
// slots reused most recently freed first.
TEST(SeaOpenSetTest, TakesInTheLiteralOrderOverRandomInsertsAndTakes) {
    // The seed is fixed and the numbers come straight from the generator with %, so every run sees
    // the same sequence and a failure can be repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        city::SeaOpenSet fast;
        seatest::LiteralSeaSearch literal;
        for (int step = 0; step < 300; ++step) {
            // About two steps in three insert, so the set grows while takes keep freeing slots for
            // reuse. Only six different scores occur, which forces many ties and so tests the slot
            // rule.
            if (random() % 3 != 0) {
                // Step and round make each cell unique, so equal results mean that the same entry
                // was taken.
                const SeaCell cell{step, round};
                const int score = static_cast<int>(random() % 6);
                fast.insert(cell, score);
                literal.insert(cell, score);
            } else {
                ASSERT_EQ(fast.takeShortest(), literal.shortest()) << round << "/" << step;
            }
        }
        while (!literal.openEmpty())
            ASSERT_EQ(fast.takeShortest(), literal.shortest());
        EXPECT_TRUE(fast.empty());
        // Taking from an empty set is allowed and gives (0, 0), so callers must ask empty() to
        // tell that apart from a real cell.
        EXPECT_EQ(fast.takeShortest(), SeaCell(0, 0));
    }
}

// Cells in islands of random size, at a density; starts and ends anywhere,
// blocked and outside the grid included.
TEST_F(SeaSearchTest, MatchesTheLiteralSearchOnGeneratedGrids) {
    std::mt19937 random(2024);
    int reachedCount = 0, searches = 0;
    for (int halfWidth : {1, 2, 5, 9}) {
        for (int halfHeight : {1, 4, 8}) {
            for (int density : {0, 15, 35, 60}) {
                for (int trial = 0; trial < 6; ++trial) {
                    SeaMapObj& map = makeMap(halfWidth, halfHeight);
                    seatest::LiteralSeaSearch literal;
                    literal.mapWidth = halfWidth;
                    literal.mapHeight = halfHeight;
                    auto coordinate = [&](int half) {
                        // The result runs from -half - 1 to half + 1: for 5, the remainder 0 to 12
                        // becomes -6 to 6. Some starts, ends and obstacles therefore fall outside
                        // the searchable cells.
                        return static_cast<int>(random() % (2 * half + 3)) - half - 1;
                    };
                    const int cells = (2 * halfWidth + 1) * (2 * halfHeight + 1);
                    // Half sizes 5 and 4 give 11 * 9 = 99 cells, so a density of 15 makes 14
                    // islands after integer division.
                    for (int i = 0; i < cells * density / 100; ++i) {
                        const SeaCell centre{coordinate(halfWidth), coordinate(halfHeight)};
                        // The condition draws a new number on each pass. dx = 0 always passes, dx
                        // = 1 passes when the draw is 1, and dx = 2 never does, so an island is
                        // one or two cells wide.
                        for (int dx = 0; dx <= static_cast<int>(random() % 2); ++dx) {
                            map.AddObstacle(centre.x + dx, centre.y);
                            literal.obstacle.push_back({centre.x + dx, centre.y});
                        }
                    }
                    // Braces evaluate their elements from left to right, so x is always drawn
                    // before y and the sequence stays repeatable.
                    const SeaCell start{coordinate(halfWidth), coordinate(halfHeight)};
                    const SeaCell end{coordinate(halfWidth), coordinate(halfHeight)};
                    const bool reached = map.AStarSearchPath(start, end);
                    ASSERT_EQ(reached, literal.run(start, end));
                    // The whole list of searched cells is compared, not just the result, so a
                    // different choice between equal scores shows up even when both searches reach
                    // the goal.
                    ASSERT_EQ(map.hadSearch(), literal.hadSearch);
                    for (SeaCell cell : literal.hadSearch) {
                        ASSERT_EQ(map.costOf(cell), literal.costOf(cell));
                        ASSERT_EQ(map.GetPathData(cell), *literal.previousOf(cell));
                    }
                    reachedCount += reached;
                    ++searches;
                }
            }
        }
    }
    // The generator must exercise both outcomes.
    EXPECT_GT(reachedCount, searches / 4);
    // If every search succeeded, the failing branch would go untested. The line above guards the
    // other side: of 288 searches, more than 72 must succeed.
    EXPECT_LT(reachedCount, searches);
}

}  // namespace
