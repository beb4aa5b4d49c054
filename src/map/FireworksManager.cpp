#include "map/FireworksManager.h"

#include "engine/scene/Runtime.h"
#include "map/Fireworks.h"

namespace city {

void FireworksManager::start() {
    currentIndex = 0;
    bRest = true;
    startRoutine(tick());
}

engine::Routine FireworksManager::tick() {
    for (;;) {
        PlayFireworksGroup();
        // A non-positive interval ticks every frame.
        if (groupInterval > 0.0f)
            co_await engine::seconds(groupInterval);
        else
            co_await engine::nextFrame();
    }
}

void FireworksManager::PlayFireworksGroup() {
    if (!bRest) return;
    if (currentIndex >= 0 && currentIndex < static_cast<int32_t>(fireworksesGroup.size())) {
        if (const auto& group = fireworksesGroup[static_cast<size_t>(currentIndex)])
            for (Fireworks* firework : group->getComponentsInChildren<Fireworks>(false))
                firework->DoFire();
        ++currentIndex;
    } else {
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
