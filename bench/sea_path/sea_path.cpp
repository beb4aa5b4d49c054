// 1,000 searches between random open cells of a 200 x 200 sea with 30% of
// its cells in islands, our search next to the step-by-step one. Before
// timing, every search is run on both and the paths must be identical.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "LiteralSeaSearch.h"
#include "RatioReporter.h"

#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "sea/SeaMapObj.h"

namespace {

using city::SeaCell;

constexpr int kHalf = 100;
constexpr int kSearches = 1000;
constexpr double kIslandShare = 0.30;

// The shared test data: islands first, then trips between cells the islands left open. Both
// searches and the check read this one set.
struct Sea {
    std::vector<SeaCell> islands;  // each blocked cell once
    std::vector<std::pair<SeaCell, SeaCell>> trips;

    Sea() {
        // A fixed seed, so repeated runs of one build search the same sea.
        std::mt19937 random(1987);
        std::vector<char> blocked((2 * kHalf + 1) * (2 * kHalf + 1), 0);
        auto at = [&](int x, int y) -> char& {
            // Shifts coordinates from -100..100 to 0..200 on rows of 201: (-100, -100) is index 0,
            // (0, 0) is 100 * 201 + 100 = 20200.
            return blocked[(y + kHalf) * (2 * kHalf + 1) + x + kHalf];
        };
        // Border cells are left out: 199 * 199 = 39601, so discs are added until at least 11881
        // cells are blocked. The last disc may overshoot that.
        const size_t searchable = (2 * kHalf - 1) * (2 * kHalf - 1);
        std::uniform_int_distribution<int> coordinate(-kHalf + 1, kHalf - 1);
        std::uniform_int_distribution<int> radius(1, 6);
        while (islands.size() < searchable * kIslandShare) {
            const int cx = coordinate(random), cy = coordinate(random), r = radius(random);
            // Fills a disc, clipped to the cells inside the border. Testing at() first keeps
            // overlapping discs from listing a cell twice.
            for (int y = cy - r; y <= cy + r; ++y)
                for (int x = cx - r; x <= cx + r; ++x)
                    if (x > -kHalf && x < kHalf && y > -kHalf && y < kHalf &&
                        (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r && !at(x, y)) {
                        at(x, y) = 1;
                        islands.push_back({x, y});
                    }
        }
        // Draws until it hits an unblocked cell. Nothing excludes earlier draws, so a trip may
        // start and end on the same cell.
        auto openCell = [&] {
            for (;;) {
                const SeaCell cell{coordinate(random), coordinate(random)};
                if (!at(cell.x, cell.y)) return cell;
            }
        };
        for (int i = 0; i < kSearches; ++i)
            trips.push_back({openCell(), openCell()});
    }
};

// Built on first use and then shared, so every caller gets the same islands and trips.
const Sea& sea() {
    static const Sea instance;
    return instance;
}

struct FastSea {
    engine::Runtime runtime;
    city::SeaMapObj& map = engine::SceneObject::create("sea").addComponent<city::SeaMapObj>();

    FastSea() {
        map.setMapWidth(kHalf);
        map.setMapHeight(kHalf);
        for (SeaCell cell : sea().islands)
            map.AddObstacle(cell.x, cell.y);
    }

    std::vector<SeaCell> path(SeaCell start, SeaCell end) {
        // The map is reused from trip to trip, so the previous search's state is cleared first.
        map.ClearSearchPath();
        std::vector<SeaCell> out;
        if (!map.AStarSearchPath(start, end)) return out;
        // Follows the links back from the end and stops at a cell that links to itself. With C to
        // B, B to A and A to A the result is C, B, A, end first. The empty test guards back() on
        // the first pass.
        for (SeaCell cell = end; out.empty() || cell != out.back(); cell = map.GetPathData(cell))
            out.push_back(cell);
        return out;
    }
};

seatest::LiteralSeaSearch literalSea() {
    seatest::LiteralSeaSearch literal;
    literal.mapWidth = kHalf;
    literal.mapHeight = kHalf;
    literal.obstacle = sea().islands;
    return literal;
}

// Builds a new search for each call, so nothing carries over between trips; copying the island
// list is part of each call. The path comes out end first, as in FastSea::path, so the two compare
// directly.
std::vector<SeaCell> literalPath(SeaCell start, SeaCell end) {
    seatest::LiteralSeaSearch literal = literalSea();
    std::vector<SeaCell> out;
    if (!literal.run(start, end)) return out;
    for (SeaCell cell = end; out.empty() || cell != out.back(); cell = *literal.previousOf(cell))
        out.push_back(cell);
    return out;
}

bool pathsAgree() {
    FastSea fast;
    int reached = 0;
    for (const auto& [start, end] : sea().trips) {
        const std::vector<SeaCell> ours = fast.path(start, end);
        // Compares cell by cell and in order. Two empty results also agree, which is how a trip
        // neither search can complete passes.
        if (ours != literalPath(start, end)) {
            std::fprintf(stderr, "paths differ from (%d, %d) to (%d, %d)\n", start.x, start.y,
                         end.x, end.y);
            return false;
        }
        reached += !ours.empty();
    }
    std::printf("%d searches, %d reached, every path identical\n", kSearches, reached);
    return true;
}

void BM_SeaSearch(benchmark::State& state) {
    FastSea fast;
    size_t next = 0;
    for (auto _ : state) {
        // With the iteration count fixed at kSearches, each run takes every trip once.
        const auto& [start, end] = sea().trips[next++ % kSearches];
        benchmark::DoNotOptimize(fast.path(start, end));
    }
    state.SetLabel("heap-ordered open set, hashed tables");
}

void BM_LiteralSeaSearch(benchmark::State& state) {
    size_t next = 0;
    for (auto _ : state) {
        const auto& [start, end] = sea().trips[next++ % kSearches];
        benchmark::DoNotOptimize(literalPath(start, end));
    }
    state.SetLabel("lists scanned, open set walked whole");
}

}  // namespace

// Fixing the iterations appends "/iterations:1000" to the reported name. The ratio in main looks
// runs up by that full name, so a change to kSearches must be made there too.
BENCHMARK(BM_SeaSearch)->Unit(benchmark::kMicrosecond)->Iterations(kSearches);
BENCHMARK(BM_LiteralSeaSearch)->Unit(benchmark::kMicrosecond)->Iterations(kSearches);

int main(int argc, char** argv) {
    if (!pathsAgree()) {
        std::fprintf(stderr, "the searches disagree; not timing them\n");
        return 1;
    }
    using benchsupport::Figure;
    return benchsupport::runWithRatios(
        argc, argv,
        {{"literal / ours, cpu per search",
          {"BM_LiteralSeaSearch/iterations:1000", Figure::Kind::CpuTime},
          {"BM_SeaSearch/iterations:1000", Figure::Kind::CpuTime}}});
}
