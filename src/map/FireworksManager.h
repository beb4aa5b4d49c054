#pragma once

#include <cstdint>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// Fires its groups of fireworks one group per groupInterval seconds, then
// rests for totleInterval seconds, round and round.
class FireworksManager : public engine::SwitchableComponent {
public:
    std::vector<engine::Ref<engine::SceneObject>> fireworksesGroup;
    float groupInterval = 1.0f;
    float totleInterval = 5.0f;
    float count = 0.0f;
    int32_t currentIndex = 0;
    // True while groups are being fired; false during the rest.
    bool bRest = true;

    // The timer's tick.
    void PlayFireworksGroup();

    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    engine::Routine tick();
    bool tickDue() const;

    double nextTick_ = 0.0;
};

}  // namespace city
