// Cost of one player-loop frame per component update, next to a plain loop
// over the same objects calling a virtual function.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RatioReporter.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace {

// One pass over the spinners makes this many updates, and perUpdate divides by the same number, so
// both benchmarks must touch every spinner once per iteration.
constexpr int kComponents = 10'000;

class Spinner : public engine::SwitchableComponent {
public:
    unsigned frameHooks() const override { return kUpdate; }
    void update() override { angle_ += 0.5f; }
    float angle() const { return angle_; }

private:
    float angle_ = 0.0f;
};

struct World {
    World() {
        spinners.reserve(kComponents);
        for (int i = 0; i < kComponents; ++i)
            spinners.push_back(&engine::SceneObject::create("spinner").addComponent<Spinner>());
    }
    // Built before the constructor body runs, so it already exists when the spinners are created.
    engine::Runtime runtime;
    std::vector<engine::Component*> spinners;
};

void perUpdate(benchmark::State& state) {
    // The library multiplies the count by the iterations, divides by the elapsed time and inverts,
    // giving seconds per update: 100 iterations in 0.5 s are 1,000,000 updates, so 5e-7.
    state.counters["per_update"] = benchmark::Counter(
        kComponents, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_PlayerLoopFrame(benchmark::State& state) {
    World world;
    world.runtime.step();  // runs every start once
    for (auto _ : state)
        world.runtime.step(1.0 / 60.0);
    // Reading a result after the loop keeps the updates observable; the cast holds because World
    // adds nothing but Spinners.
    benchmark::DoNotOptimize(static_cast<Spinner*>(world.spinners.front())->angle());
    perUpdate(state);
}
BENCHMARK(BM_PlayerLoopFrame);

void BM_PlainVirtualLoop(benchmark::State& state) {
    World world;
    for (auto _ : state) {
        for (engine::Component* component : world.spinners)
            component->update();
        // Makes the compiler treat the angles as read after each pass, so passes cannot be merged.
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(static_cast<Spinner*>(world.spinners.front())->angle());
    perUpdate(state);
}
BENCHMARK(BM_PlainVirtualLoop);

}  // namespace

int main(int argc, char** argv) {
    using benchsupport::Figure;
    return benchsupport::runWithRatios(
        argc, argv,
        {{"player loop / plain virtual loop, per component update",
          {"BM_PlayerLoopFrame", Figure::Kind::Counter, "per_update"},
          {"BM_PlainVirtualLoop", Figure::Kind::Counter, "per_update"}}});
}
