// Walkers and cars on the demo city's routes: the cost of one NPC's update
// inside the player loop, next to a plain loop that moves as many points
// along the same polylines at the same speeds; and the whole frame of the
// scene with its traffic beside the same scene standing still.
#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Log.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "traffic/NpcController.h"

namespace {

using glm::vec3;

constexpr int kNpcs = 500;
constexpr int kFrames = 1000;
constexpr double kFrame = 1.0 / 60.0;

struct Route {
    float speed;
    bool car;
    std::vector<vec3> points;
};

// The routes of content/demo/lua/Main/Traffic.lua.
const std::vector<Route>& demoRoutes() {
    static const std::vector<Route> routes = {
        {1.1f,
         false,
         {{9, -3.5, 0}, {5, -3.2, 0}, {1, -3.5, 0}, {-3, -3.2, 0}, {-7, -3.5, 0}, {-9.5, -3.2, 0}}},
        {0.9f,
         false,
         {{-9.5, -3.3, 0},
          {-6, -3.6, 0},
          {-2, -3.3, 0},
          {2, -3.6, 0},
          {6, -3.3, 0},
          {9.5, -3.6, 0}}},
        {2.4f,
         true,
         {{-10, -4.7, 0}, {-6, -4.3, 0}, {-2, -4.7, 0}, {2, -4.3, 0}, {6, -4.7, 0}, {10, -4.3, 0}}},
        {1.8f, true, {{10, -4.5, 0}, {5, -4.1, 0}, {0, -4.5, 0}, {-5, -4.1, 0}, {-10, -4.5, 0}}},
    };
    return routes;
}

// The map with its NPCs as the manager makes them: an NPC object under the
// map with four sprite looks, a car's with a light part; with `moving` each
// carries its controller on its route (restarting at once at the end).
struct City {
    explicit City(bool moving) {
        engine::log::setConsole(false);
        auto& map = engine::SceneObject::create("Map");
        for (int i = 0; i < kNpcs; ++i) {
            const Route& route = demoRoutes()[i % demoRoutes().size()];
            auto& npc = engine::SceneObject::create(route.car ? "car" : "walker", &map.placement());
            npc.placement().setPosition(route.points.front());
            for (const char* code : {"LU", "LD", "RU", "RD"}) {
                auto& look = engine::SceneObject::create(code, &npc.placement());
                look.addComponent<engine::SpriteDrawable>();
                look.setActive(false);
                if (!route.car) continue;
                auto& lamp = engine::SceneObject::create("Lamp", &look.placement());
                lamp.setTag("CarLight");
                lamp.addComponent<engine::SpriteDrawable>();
            }
            if (!moving) continue;
            auto& controller = npc.addComponent<city::NpcController>();
            controller.NpcMoveStart(route.points, route.speed, 0);
            controllers.push_back(&controller);
        }
        runtime.step(kFrame);  // every start runs once
    }
    engine::Runtime runtime;
    std::vector<city::NpcController*> controllers;
};

// 500 points on the same polylines, moved the same way without the engine.
struct Points {
    struct Point {
        const Route* route;
        size_t next = 1;
        vec3 at;
    };
    Points() {
        for (int i = 0; i < kNpcs; ++i) {
            const Route& route = demoRoutes()[i % demoRoutes().size()];
            points.push_back({&route, 1, route.points.front()});
        }
    }
    void step(float seconds) {
        for (Point& p : points) {
            const vec3 target = p.route->points[p.next];
            const vec3 offset = target - p.at;
            const float distance = glm::length(offset);
            const float move = seconds * p.route->speed;
            if (distance <= move) {
                p.at = target;
                if (++p.next == p.route->points.size()) {
                    p.next = 1;
                    p.at = p.route->points.front();
                }
            } else {
                p.at += offset / distance * move;
            }
        }
    }
    std::vector<Point> points;
};

void perNpcUpdate(benchmark::State& state) {
    state.counters["per_npc_update"] =
        benchmark::Counter(double(kNpcs) * kFrames, benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void perFrame(benchmark::State& state) {
    state.counters["per_frame"] = benchmark::Counter(
        kFrames, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Only the controllers' own per-frame work, called as the loop calls it.
void BM_NpcUpdates(benchmark::State& state) {
    City city(true);
    for (auto _ : state)
        for (int frame = 0; frame < kFrames; ++frame)
            for (city::NpcController* npc : city.controllers)
                npc->step(static_cast<float>(kFrame));
    benchmark::DoNotOptimize(city.controllers.front()->Index);
    perNpcUpdate(state);
}
BENCHMARK(BM_NpcUpdates)->Unit(benchmark::kMillisecond);

void BM_PlainPointLoop(benchmark::State& state) {
    Points points;
    for (auto _ : state) {
        for (int frame = 0; frame < kFrames; ++frame) {
            points.step(static_cast<float>(kFrame));
            benchmark::ClobberMemory();
        }
    }
    benchmark::DoNotOptimize(points.points.front().at);
    perNpcUpdate(state);
}
BENCHMARK(BM_PlainPointLoop)->Unit(benchmark::kMillisecond);

// The whole player-loop frame (no camera, so nothing renders).
void BM_CityFrameWithTraffic(benchmark::State& state) {
    City city(true);
    for (auto _ : state)
        city.runtime.stepFrames(kFrames, kFrame);
    benchmark::DoNotOptimize(city.controllers.front()->Index);
    perFrame(state);
    perNpcUpdate(state);
}
BENCHMARK(BM_CityFrameWithTraffic)->Unit(benchmark::kMillisecond);

void BM_CityFrameWithoutTraffic(benchmark::State& state) {
    City city(false);
    for (auto _ : state)
        city.runtime.stepFrames(kFrames, kFrame);
    perFrame(state);
}
BENCHMARK(BM_CityFrameWithoutTraffic)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    using benchsupport::Figure;
    return benchsupport::runWithRatios(
        argc, argv,
        {{"NPC update / plain point step, per NPC per frame",
          {"BM_NpcUpdates", Figure::Kind::Counter, "per_npc_update"},
          {"BM_PlainPointLoop", Figure::Kind::Counter, "per_npc_update"},
          3.0},
         {"player-loop frame in the loop / plain point step, per NPC per frame",
          {"BM_CityFrameWithTraffic", Figure::Kind::Counter, "per_npc_update"},
          {"BM_PlainPointLoop", Figure::Kind::Counter, "per_npc_update"},
          3.0},
         {"city frame with 500 NPCs / the same scene without traffic, per frame",
          {"BM_CityFrameWithTraffic", Figure::Kind::Counter, "per_frame"},
          {"BM_CityFrameWithoutTraffic", Figure::Kind::Counter, "per_frame"}}});
}
