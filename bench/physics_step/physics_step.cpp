// One fixed step of 200 dynamic boxes driven by MoveTo among 50 static
// walls, with contact hooks, next to the same Box2D world stepped directly
// (velocities set by hand, a contact listener in place of the hooks).
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cmath>
#include <memory>
#include <vector>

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

struct RawBox {
    b2Body* body;
    glm::vec2 heading;
    long contacts = 0;
};

class RawListener : public b2ContactListener {
public:
    void BeginContact(b2Contact* contact) override {
        for (b2Fixture* f : {contact->GetFixtureA(), contact->GetFixtureB()}) {
            if (auto* box = reinterpret_cast<RawBox*>(f->GetBody()->GetUserData().pointer)) {
                ++box->contacts;
                box->heading = -box->heading;
            }
        }
    }
};

struct RawWorld {
    b2World world{b2Vec2(0.0f, -9.81f)};
    RawListener listener;
    std::vector<std::unique_ptr<RawBox>> boxes;

    RawWorld() {
        world.SetContactListener(&listener);
        for (int i = 0; i < kWalls; ++i) {
            b2BodyDef def;
            glm::vec2 p = wallPosition(i);
            def.position = {p.x, p.y};
            b2PolygonShape shape;
            shape.SetAsBox(0.5f, 1.5f);
            world.CreateBody(&def)->CreateFixture(&shape, 1.0f);
        }
        for (int i = 0; i < kBoxes; ++i) {
            auto box = std::make_unique<RawBox>();
            b2BodyDef def;
            def.type = b2_dynamicBody;
            def.gravityScale = 0.0f;
            glm::vec2 p = boxPosition(i);
            def.position = {p.x, p.y};
            def.userData.pointer = reinterpret_cast<uintptr_t>(box.get());
            b2PolygonShape shape;
            shape.SetAsBox(0.25f, 0.25f);
            box->body = world.CreateBody(&def);
            box->body->CreateFixture(&shape, 1.0f);
            box->heading = boxHeading(i);
            boxes.push_back(std::move(box));
        }
    }

    void step() {
        // The same move as MoveTo: reach the next point during the step,
        // then give the old velocity back.
        std::vector<b2Vec2> saved(boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i) {
            RawBox& box = *boxes[i];
            const b2Vec2 p = box.body->GetPosition();
            steer({p.x, p.y}, box.heading);
            saved[i] = box.body->GetLinearVelocity();
            box.body->SetLinearVelocity({box.heading.x, box.heading.y});
        }
        world.Step(kStep, 8, 3);
        for (size_t i = 0; i < boxes.size(); ++i)
            boxes[i]->body->SetLinearVelocity(saved[i]);
        // Contacts that go on count every step, as the layer's stay hooks do.
        for (b2Contact* c = world.GetContactList(); c; c = c->GetNext()) {
            if (!c->IsTouching()) continue;
            for (b2Fixture* f : {c->GetFixtureA(), c->GetFixtureB()})
                if (auto* box = reinterpret_cast<RawBox*>(f->GetBody()->GetUserData().pointer))
                    ++box->contacts;
        }
    }
    long contacts() const {
        long n = 0;
        for (auto& b : boxes)
            n += b->contacts;
        return n;
    }
};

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
BENCHMARK_MAIN();
