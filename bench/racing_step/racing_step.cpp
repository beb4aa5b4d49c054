// A race of 3,000 fixed steps: the player, the rival and 60 traffic and
// obstacle cars between the two road walls, every car running its logic in
// each step on the physics layer (events have no listener here), next to the
// same bodies on Box2D directly, moved by plain velocity updates: each car's
// speed against the road, the same road speed ramp, the same 0.02 s step.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "RatioReporter.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "racing/CarMgr.h"
#include "racing/TrackMgr.h"

namespace {

constexpr int kSteps = 3000;
constexpr int kTraffic = 60;
constexpr float kStep = 0.02f;
constexpr float kTopSpeed = 400.0f;
constexpr float kWallX = 5.2f;
const glm::vec2 kCarSize{1.0f, 2.0f};

// Three lanes of cars, a row every four units ahead of the player.
glm::vec3 trafficPosition(int i) {
    return {-3.0f + 3.0f * static_cast<float>(i % 3), 8.0f + 4.0f * static_cast<float>(i / 3),
            0.0f};
}

city::CarMgr& addCar(engine::SceneObject& container, const char* name, int type, glm::vec3 at,
                     int approach) {
    auto& object = engine::SceneObject::create(name, &container.placement());
    object.addComponent<engine::RigidBody>().setLockRotation(true);
    object.addComponent<engine::BoxCollider>().setSize(kCarSize);
    auto& car = object.addComponent<city::CarMgr>();
    car.ConfigCar(0, type, at, kTopSpeed, 1.0f, 100.0f, 100.0f, 1.0f, 0, 1.0f, approach);
    return car;
}

struct LayerRace {
    engine::Runtime runtime;
    engine::Physics physics{runtime};
    city::TrackMgr* track = nullptr;

    LayerRace() {
        auto& root = engine::SceneObject::create("Race");
        auto& trackObject = engine::SceneObject::create("Track", &root.placement());
        auto& players = engine::SceneObject::create("Player", &root.placement());
        auto& npc = engine::SceneObject::create("Npc", &root.placement());
        track = &trackObject.addComponent<city::TrackMgr>();
        auto& segment = engine::SceneObject::create("Road", &trackObject.placement());
        segment.setTag("Track");
        for (float x : {-kWallX, kWallX}) {
            auto& wall = segment.addComponent<engine::BoxCollider>();
            wall.setSize({0.2f, 400.0f});
            wall.setOffset({x, 0.0f});
        }
        auto walls = segment.getComponents<engine::BoxCollider>();
        track->leftTrackBC = engine::Ref<engine::BoxCollider>(walls[0]);
        track->rightTrackBC = engine::Ref<engine::BoxCollider>(walls[1]);
        track->player = engine::Ref<city::CarMgr>(
            addCar(players, "Player", city::CarMgr::kPlayer, {0, 2, 0}, 0));
        track->otherPlayer = engine::Ref<city::CarMgr>(
            addCar(players, "Rival", city::CarMgr::kRival, {-3, 3, 0}, 0));
        for (int i = 0; i < kTraffic; ++i)
            addCar(npc, "Car", i % 4 == 3 ? city::CarMgr::kObstacle : city::CarMgr::kTraffic,
                   trafficPosition(i), i % 2 ? 3 : 0);
        track->hasStart = true;
        runtime.step(kStep);
    }
    void race() {
        for (int i = 0; i < kSteps; ++i)
            runtime.step(kStep);
    }
};

// The same bodies on Box2D: two static walls, 62 dynamic boxes of the same
// size, each given the velocity of its car against the road in each step.
struct RawRace {
    b2World world{b2Vec2(0.0f, 0.0f)};
    std::vector<b2Body*> cars;
    std::vector<float> speeds;  // world units per second of each car
    float playerSpeed = 0.0f;   // km/h

    static float convert(float kmh) {
        return kmh == 0.0f ? 0.0f : ((kmh - 100.0f) / 10.0f + 20.0f) * 1000.0f / 3600.0f;
    }
    b2Body& add(b2BodyType type, glm::vec2 at, glm::vec2 size) {
        b2BodyDef def;
        def.type = type;
        def.position = {at.x, at.y};
        def.fixedRotation = true;
        b2Body* body = world.CreateBody(&def);
        b2PolygonShape shape;
        shape.SetAsBox(0.5f * size.x, 0.5f * size.y);
        body->CreateFixture(&shape, 1.0f);
        return *body;
    }
    RawRace() {
        add(b2_staticBody, {-kWallX, 0}, {0.2f, 400});
        add(b2_staticBody, {kWallX, 0}, {0.2f, 400});
        cars.push_back(&add(b2_dynamicBody, {0, 2}, kCarSize));
        cars.push_back(&add(b2_dynamicBody, {-3, 3}, kCarSize));
        for (int i = 0; i < kTraffic; ++i) {
            const glm::vec3 p = trafficPosition(i);
            cars.push_back(&add(b2_dynamicBody, {p.x, p.y}, kCarSize));
        }
        speeds.assign(cars.size(), kTopSpeed);
        speeds[0] = speeds[1] = 0.0f;
    }
    void step() {
        playerSpeed = std::min(kTopSpeed, playerSpeed + 100.0f * kStep);
        const float road = convert(playerSpeed);
        for (size_t i = 0; i < cars.size(); ++i) {
            const float v = i == 0 ? 0.0f : convert(i == 1 ? playerSpeed : speeds[i]) - road;
            cars[i]->SetLinearVelocity({0.0f, v});
            cars[i]->SetAwake(true);
        }
        world.Step(kStep, engine::Physics::kVelocityIterations,
                   engine::Physics::kPositionIterations);
        for (b2Body* car : cars)
            car->SetLinearVelocity({0.0f, 0.0f});
    }
    void race() {
        for (int i = 0; i < kSteps; ++i)
            step();
    }
};

// Times whole races; each is made and torn down outside the timing.
template <class Race>
void timeRaces(benchmark::State& state, const char* label) {
    for (auto _ : state) {
        state.PauseTiming();
        auto race = std::make_unique<Race>();
        state.ResumeTiming();
        race->race();
        state.PauseTiming();
        race.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kSteps);
    state.SetLabel(label);
}

void BM_RaceStep(benchmark::State& state) {
    timeRaces<LayerRace>(state, "3,000 steps: player, rival, 60 cars, car logic and Box2D");
}

void BM_RawBox2DRace(benchmark::State& state) {
    timeRaces<RawRace>(state, "the same bodies on Box2D, plain velocity updates");
}

}  // namespace

BENCHMARK(BM_RaceStep)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_RawBox2DRace)->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    using benchsupport::Figure;
    return benchsupport::runWithRatios(argc, argv,
                                       {{"race step / raw Box2D step, cpu per race",
                                         {"BM_RaceStep/min_time:2.000", Figure::Kind::CpuTime},
                                         {"BM_RawBox2DRace/min_time:2.000", Figure::Kind::CpuTime},
                                         1.5}});
}
