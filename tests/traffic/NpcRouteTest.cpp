/*
 * Checks the route arithmetic through static NpcRoute calls, with tables of inputs and expected
 * results and no scene or clock. The tables cover choosing a look from two points, stepping
 * towards a point, comparing points and reading a route text. Together they pin the edge cases:
 * legs along one axis, zero distances, absent fields and malformed text.
 */
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "traffic/NpcRoute.h"

namespace city::test {
namespace {

using glm::vec3;

struct DirectionCase {
    vec3 curr, next;
    const char* previous;
    const char* expected;
};

// The sign of the x change picks L or R and that of the y change U or D: (1,1) to (3,0) is +2, -1,
// hence RD. If either change is zero, the previous code is returned, even when it is empty.
TEST(NpcRouteTest, EachLegShowsTheLookOfItsDiagonal) {
    const DirectionCase cases[] = {
        {{0, 0, 0}, {-1, 1, 0}, "", "LU"},
        {{0, 0, 0}, {1, 1, 0}, "", "RU"},
        {{0, 0, 0}, {-1, -1, 0}, "", "LD"},
        {{0, 0, 0}, {1, -1, 0}, "", "RD"},
        {{1, 1, 0}, {3, 0, 0}, "RU", "RD"},
        // Along one axis only the previous look stays.
        {{0, 0, 0}, {5, 0, 0}, "RU", "RU"},
        {{0, 0, 0}, {0, -5, 0}, "LU", "LU"},
        {{2, 2, 0}, {2, 2, 0}, "RD", "RD"},
        {{0, 0, 0}, {4, 0, 0}, "", ""},
        // z plays no part.
        {{0, 0, 0}, {1, 1, -9}, "LD", "RU"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NpcRoute::directionCode(c.curr, c.next, c.previous), c.expected)
            << c.curr.x << "," << c.curr.y << " -> " << c.next.x << "," << c.next.y;
}

struct StepCase {
    vec3 from, to;
    float maxDistance;
    vec3 expected;
};

// The 3-4-5 triangle keeps the numbers exact: 1 of 5 units gives (0.6, 0.8). Equal start and end
// must return the point itself rather than divide by a zero length.
TEST(NpcRouteTest, AStepMovesAtMostItsDistanceAndLandsOnTheEnd) {
    const StepCase cases[] = {
        {{0, 0, 0}, {3, 4, 0}, 1.0f, {0.6f, 0.8f, 0}}, {{0, 0, 0}, {3, 4, 0}, 5.0f, {3, 4, 0}},
        {{0, 0, 0}, {3, 4, 0}, 7.5f, {3, 4, 0}},  // lands, never overshoots
        {{1, 1, 1}, {1, 1, 1}, 2.0f, {1, 1, 1}},       {{0, 0, 0}, {0, 0, 10}, 2.5f, {0, 0, 2.5f}},
        {{2, 0, 0}, {0, 0, 0}, 0.0f, {2, 0, 0}},
    };
    for (const auto& c : cases) {
        const vec3 got = NpcRoute::moveTowards(c.from, c.to, c.maxDistance);
        EXPECT_NEAR(got.x, c.expected.x, 1e-6f);
        EXPECT_NEAR(got.y, c.expected.y, 1e-6f);
        EXPECT_NEAR(got.z, c.expected.z, 1e-6f);
    }
    // The points count as the same when they differ by about a millionth, but not by a thousandth.
    EXPECT_TRUE(NpcRoute::samePoint({1, 2, 3}, {1, 2, 3.000001f}));
    EXPECT_FALSE(NpcRoute::samePoint({1, 2, 3}, {1, 2, 3.001f}));
}

TEST(NpcRouteTest, RouteTextsAreReadAsArraysOfPoints) {
    using Points = std::vector<vec3>;
    const std::pair<const char*, std::optional<Points>> good[] = {
        {R"([{"x":1.5,"y":-2,"z":0},{"x":4,"y":0,"z":0}])", Points{{1.5f, -2, 0}, {4, 0, 0}}},
        {R"([{"x":1,"y":2}])", Points{{1, 2, 0}}},  // an absent field stays 0
        {"[]", Points{}},
        {" [ ] ", Points{}},
        {"null", std::nullopt},
    };
    // "null" yields no list at all while "[]" yields an empty one, so callers can tell them apart.
    for (const auto& [text, expected] : good)
        EXPECT_EQ(NpcRoute::parsePoints(text), expected) << text;

    const char* bad[] = {
        "",
        "{}",
        R"({"x":1})",
        "[1, 2]",
        R"([{"x":"1"}])",
        R"([{"x":1e39}])",
        "[{\"x\":1}",
        "nul",
        // Text after the array is not part of any route.
        R"([{"x":2,"y":2}],"y":2)",
        R"([{"x":1}],"data":[{"x":2}])",
    };
    // Numbers in quotes are not converted, and 1e39 is refused because it exceeds the float range
    // of about 3.4e38.
    for (const char* text : bad)
        EXPECT_THROW(NpcRoute::parsePoints(text), std::invalid_argument) << text;
}

}  // namespace
}  // namespace city::test
