#pragma once

#include <benchmark/benchmark.h>

namespace benchsupport {

// Times SDL2's side of a frame benchmark: Scene() sets the picture up,
// draw() draws one frame, row(0) is what it drew.
template <class Scene>
void sdlFrames(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.draw();
        benchmark::DoNotOptimize(scene.row(0));
    }
}

}  // namespace benchsupport
