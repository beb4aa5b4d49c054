// One translation through GoogleTranslationManager on a stepped runtime:
// from the call to the answer, against the demo server's route on loopback
// (a request each time) and from the cache (no request).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "TranslateRoute.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/web/WebSystem.h"
#include "translation/GoogleTranslationHelper.h"
#include "translation/GoogleTranslationManager.h"

namespace {

using city::GoogleTranslationHelper;
using city::GoogleTranslationManager;

constexpr const char* kText = "hello from the city";

// Steps frames until the answer arrived; false when it failed.
bool translateOnce(engine::Runtime& runtime, GoogleTranslationManager& manager,
                   std::int64_t index) {
    // The callback writes both flags through references to this stack frame, so the function must
    // not return before it has run; the loop below holds it here.
    bool heard = false, ok = false;
    manager.TranslateTextByURL(index, kText, "en", "de", "",
                               [&](bool success, std::int64_t, const std::string&) {
                                   heard = true;
                                   ok = success;
                               });
    // A callback that has already run inside TranslateTextByURL skips the loop, and no frame is
    // stepped.
    while (!heard)
        runtime.stepFrames(1, 1.0 / 60.0);
    return ok;
}

template <bool kCached>
void TranslateRoundTrip(benchmark::State& state) {
    engine::log::setConsole(false);
    engine::Runtime runtime;
    engine::WebSystem web(runtime);
    city::demo::TranslateRoute route("127.0.0.1", 0);
    auto& manager =
        engine::SceneObject::create("GameManager").addComponent<GoogleTranslationManager>();
    // The route was given port 0, so the system picks a free port and the URL has to be built from
    // route.port().
    GoogleTranslationHelper::SetURL("http://127.0.0.1:" + std::to_string(route.port()));
    GoogleTranslationHelper::clearCache();
    std::int64_t index = 0;
    // Fills the cache before timing starts. Without kCached the condition stops early, so no
    // request is sent and index stays 0.
    if (kCached && !translateOnce(runtime, manager, index++)) state.SkipWithError("no answer");
    for (auto _ : state) {
        // This runs inside the timed loop, so the uncached figure includes emptying the cache.
        if (!kCached) GoogleTranslationHelper::clearCache();
        if (!translateOnce(runtime, manager, index++)) state.SkipWithError("failed answer");
    }
    // The cache is reached through the class rather than an object, so it is emptied here to keep
    // entries from the next benchmark.
    GoogleTranslationHelper::clearCache();
    // The component goes while runtime, web and route still exist; manager is a dangling reference
    // after this.
    runtime.scene().clear();
}

void TranslateUncached(benchmark::State& state) {
    TranslateRoundTrip<false>(state);
}
void TranslateCached(benchmark::State& state) {
    TranslateRoundTrip<true>(state);
}

BENCHMARK(TranslateUncached)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(TranslateCached)->UseRealTime()->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
