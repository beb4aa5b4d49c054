// One fixed step of 200 dynamic boxes driven by MoveTo among 50 static
// walls, with contact hooks, next to the same world built and stepped on
// Box2D directly (velocities set by hand, the contact list read in place of
// the hooks). Before timing, both are stepped from the start and must reach
// the same contact count and box positions.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "RatioReporter.h"

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Contact.h"
#include "engine/physics/Physics.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace {

constexpr int kBoxes = 200;
constexpr int kWalls = 50;
constexpr float kStep = 0.02f;
constexpr float kSpeed = 3.0f;
constexpr float kHalfArea = 20.0f;

glm::vec2 wallPosition(int i) {
    return {-18.0f + 4.0f * static_cast<float>(i % 10), -16.0f + 8.0f * static_cast<float>(i / 10)};
}

glm::vec2 boxPosition(int i) {
    return {-19.0f + 2.0f * static_cast<float>(i % 20), -18.0f + 4.0f * static_cast<float>(i / 20)};
}

glm::vec2 boxHeading(int i) {
    const float angle = 0.7f * static_cast<float>(i);
    return {std::cos(angle) * kSpeed, std::sin(angle) * kSpeed};
}

// Keeps a heading inside the area and turns back on every wall it meets.
void steer(glm::vec2 position, glm::vec2& heading) {
    if (std::abs(position.x) > kHalfArea && position.x * heading.x > 0) heading.x = -heading.x;
    if (std::abs(position.y) > kHalfArea && position.y * heading.y > 0) heading.y = -heading.y;
}

class Driver : public engine::SwitchableComponent {
public:
    glm::vec2 heading{0.0f};
    engine::RigidBody* body = nullptr;
    long contacts = 0;

    unsigned frameHooks() const override { return kFixedUpdate; }
    void fixedUpdate() override {
        const glm::vec2 p = body->position();
        steer(p, heading);
        body->moveTo(p + heading * kStep);
    }
    void onCollisionEnter(const engine::Contact& c) override {
        ++contacts;
        heading = -heading;
    }
    void onCollisionStay(const engine::Contact& c) override { ++contacts; }
};

struct LayerWorld {
    engine::Runtime runtime;
    engine::Physics physics{runtime};
    std::vector<Driver*> drivers;

    LayerWorld() {
        for (int i = 0; i < kWalls; ++i) {
            auto& wall = engine::SceneObject::create("Wall");
            glm::vec2 p = wallPosition(i);
            wall.placement().setPosition({p.x, p.y, 0.0f});
            wall.addComponent<engine::BoxCollider>().setSize({1.0f, 3.0f});
        }
        for (int i = 0; i < kBoxes; ++i) {
            auto& box = engine::SceneObject::create("Box");
            glm::vec2 p = boxPosition(i);
            box.placement().setPosition({p.x, p.y, 0.0f});
            box.addComponent<engine::BoxCollider>().setSize({0.5f, 0.5f});
            auto& driver = box.addComponent<Driver>();
            driver.body = &box.addComponent<engine::RigidBody>();
            driver.heading = boxHeading(i);
            drivers.push_back(&driver);
        }
        runtime.step(kStep);  // settle membership outside the measurement
    }
    long contacts() const {
        long n = 0;
        for (auto* d : drivers)
            n += d->contacts;
        return n;
    }
};

// The layer's world built on Box2D directly, call for call: box bodies made
// static and turned dynamic before they have shapes, each wall on a static
// body of its own placed after it is made, boxes as polygons of the same four
// corners (density 1, friction 0.4, default filter), mass scaled to 1, and a
// step of 0.02 s with 8 velocity and 3 position iterations. A move sets the
// velocity that reaches the target in the step and puts the old one back
// after it; a contact that begins turns the box round.
struct RawBox {
    b2Body* body = nullptr;
    glm::vec2 heading{0.0f};
    long contacts = 0;
};

b2PolygonShape boxShape(glm::vec2 size) {
    const glm::vec2 h = 0.5f * glm::abs(size);
    const b2Vec2 corners[4] = {{-h.x, -h.y}, {h.x, -h.y}, {h.x, h.y}, {-h.x, h.y}};
    b2PolygonShape shape;
    shape.Set(corners, 4);
    return shape;
}

b2Fixture* addShape(b2Body& body, const b2PolygonShape& shape, void* owner) {
    b2FixtureDef def;
    def.shape = &shape;
    def.density = 1.0f;
    def.friction = 0.4f;
    def.userData.pointer = reinterpret_cast<uintptr_t>(owner);
    return body.CreateFixture(&def);
}

// Box2D gives the mass of the shapes; the body's mass is 1.
void massOfOne(b2Body& body) {
    body.ResetMassData();
    b2MassData data;
    body.GetMassData(&data);
    if (data.mass > 0.0f) {
        data.I *= 1.0f / data.mass;
    } else {
        data.I = 1.0f;
        data.center.SetZero();
    }
    data.mass = 1.0f;
    body.SetMassData(&data);
}

struct RawWorld {
    b2World world{b2Vec2(0.0f, -9.81f)};
    std::vector<std::unique_ptr<RawBox>> boxes;
    std::set<std::pair<b2Fixture*, b2Fixture*>> touching;

    RawWorld() {
        for (int i = 0; i < kBoxes; ++i) {
            auto box = std::make_unique<RawBox>();
            b2BodyDef def;
            const glm::vec2 p = boxPosition(i);
            def.position = {p.x, p.y};
            box->body = world.CreateBody(&def);
            box->body->SetType(b2_dynamicBody);
            box->body->SetGravityScale(0.0f);
            box->body->SetFixedRotation(false);
            box->body->SetLinearDamping(0.0f);
            massOfOne(*box->body);
            box->heading = boxHeading(i);
            boxes.push_back(std::move(box));
        }
        // The first step attaches the shapes, walls first as they were made first.
        const b2PolygonShape wallShape = boxShape({1.0f, 3.0f});
        for (int i = 0; i < kWalls; ++i) {
            b2BodyDef def;
            b2Body* wall = world.CreateBody(&def);
            const glm::vec2 p = wallPosition(i);
            wall->SetTransform({p.x, p.y}, 0.0f);
            addShape(*wall, wallShape, nullptr);
        }
        const b2PolygonShape shape = boxShape({0.5f, 0.5f});
        for (auto& box : boxes)
            addShape(*box->body, shape, box.get());
        for (auto& box : boxes)
            massOfOne(*box->body);
        step();
    }

    void step() {
        std::vector<std::pair<b2Vec2, float>> saved(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            RawBox& box = *boxes[i];
            b2Body& b = *box.body;
            const glm::vec2 p(b.GetPosition().x, b.GetPosition().y);
            steer(p, box.heading);
            const glm::vec2 delta = p + box.heading * kStep - p;
            saved[i] = {b.GetLinearVelocity(), b.GetAngularVelocity()};
            b.SetLinearVelocity({delta.x / kStep, delta.y / kStep});
            b.SetAwake(true);
        }
        world.Step(kStep, engine::Physics::kVelocityIterations,
                   engine::Physics::kPositionIterations);
        for (size_t i = 0; i < boxes.size(); ++i) {
            boxes[i]->body->SetLinearVelocity(saved[i].first);
            boxes[i]->body->SetAngularVelocity(saved[i].second);
        }
        // Every touching pair counts each step for both its boxes; a new one turns them round.
        std::set<std::pair<b2Fixture*, b2Fixture*>> now;
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
            if (!c->IsTouching() || !c->IsEnabled()) continue;
            const std::pair<b2Fixture*, b2Fixture*> key =
                std::minmax(c->GetFixtureA(), c->GetFixtureB());
            const bool began = !touching.count(key);
            now.insert(key);
            for (b2Fixture* f : {c->GetFixtureA(), c->GetFixtureB()}) {
                if (auto* box = reinterpret_cast<RawBox*>(f->GetUserData().pointer)) {
                    ++box->contacts;
                    if (began) box->heading = -box->heading;
                }
            }
        }
        touching.swap(now);
    }
    long contacts() const {
        long n = 0;
        for (auto& b : boxes)
            n += b->contacts;
        return n;
    }
};

// Steps fresh worlds of both kinds side by side and compares what they did;
// the benchmarks run only when both did the same.
bool worldsAgree() {
    constexpr int kSteps = 300;
    LayerWorld layer;
    RawWorld raw;
    for (int i = 0; i < kSteps; ++i) {
        layer.runtime.step(kStep);
        raw.step();
    }
    float apart = 0.0f;
    for (int i = 0; i < kBoxes; ++i) {
        const glm::vec2 a = layer.drivers[size_t(i)]->body->position();
        const b2Vec2 b = raw.boxes[size_t(i)]->body->GetPosition();
        apart = std::max({apart, std::abs(a.x - b.x), std::abs(a.y - b.y)});
    }
    const bool same = layer.contacts() == raw.contacts() && apart <= 1e-5f;
    std::printf(
        "after %d steps: contacts %ld (layer) and %ld (Box2D), boxes at most %g apart: %s\n",
        kSteps, layer.contacts(), raw.contacts(), double(apart),
        same ? "the same simulation" : "DIFFERENT");
    return same;
}

void BM_LayerFixedStep(benchmark::State& state) {
    LayerWorld world;
    for (auto _ : state)
        world.runtime.step(kStep);
    state.counters["contacts/step"] =
        benchmark::Counter(static_cast<double>(world.contacts()) / state.iterations());
    state.SetLabel("200 MoveTo boxes, 50 walls, hooks");
}

void BM_RawBox2DStep(benchmark::State& state) {
    RawWorld world;
    for (auto _ : state)
        world.step();
    state.counters["contacts/step"] =
        benchmark::Counter(static_cast<double>(world.contacts()) / state.iterations());
    state.SetLabel("the same world on Box2D directly");
}

}  // namespace

BENCHMARK(BM_LayerFixedStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);
BENCHMARK(BM_RawBox2DStep)->Unit(benchmark::kMicrosecond)->MinTime(2.0);

int main(int argc, char** argv) {
    if (!worldsAgree()) {
        std::fprintf(stderr, "the two worlds moved apart; not timing them\n");
        return 1;
    }
    using benchsupport::Figure;
    return benchsupport::runWithRatios(
        argc, argv,
        {{"layer / Box2D directly, cpu per step",
          {"BM_LayerFixedStep/min_time:2.000", Figure::Kind::CpuTime},
          {"BM_RawBox2DStep/min_time:2.000", Figure::Kind::CpuTime}}});
}
