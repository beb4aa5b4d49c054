/*
 * Runs a firework show with two timers that hand over through bRest. The routine started in start
 * ticks every groupInterval and plays the next group; update measures the rest and sets bRest
 * again when it is over. Ticks go on during the rest but return at once, so firing resumes on the
 * first tick after it.
 */
#include "map/FireworksManager.h"

#include <algorithm>

#include "engine/scene/Runtime.h"
#include "map/Fireworks.h"

namespace city {

void FireworksManager::start() {
    currentIndex = 0;
    bRest = true;
    startRoutine(tick());
}

engine::Routine FireworksManager::tick() {
    // Ticks keep to their schedule however long frames are; the first one
    // comes after every component has started.
    const engine::FrameTime& time = engine::Runtime::current().frameTime();
    nextTick_ = time.elapsed();
    co_await engine::nextFrame();
    for (;;) {
        PlayFireworksGroup();
        // A non-positive interval ticks every frame.
        nextTick_ += std::max(static_cast<double>(groupInterval), 0.0);
        const FireworksManager* self = this;
        co_await engine::until([self] { return self->tickDue(); });
    }
}

bool FireworksManager::tickDue() const {
    // Rounding in the repeated sums can leave nextTick_ a hair above the elapsed time; the
    // tolerance keeps that from costing another frame.
    return engine::Runtime::current().frameTime().elapsed() + 1e-9 >= nextTick_;
}

void FireworksManager::PlayFireworksGroup() {
    if (!bRest) return;
    if (currentIndex >= 0 && currentIndex < static_cast<int32_t>(fireworksesGroup.size())) {
        if (const auto& group = fireworksesGroup[static_cast<size_t>(currentIndex)])
            for (Fireworks* firework : group->getComponentsInChildren<Fireworks>(false))
                firework->DoFire();
        // An empty group reference still uses up its turn.
        ++currentIndex;
    } else {
        // The tick after the last group fires nothing: with three groups, the fourth tick rewinds
        // and starts the rest.
        currentIndex = 0;
        bRest = false;
    }
}

void FireworksManager::update() {
    if (bRest) return;
    count += static_cast<float>(engine::Runtime::current().frameTime().delta());
    if (count > totleInterval) {
        bRest = true;
        count = 0.0f;
    }
}

}  // namespace city
