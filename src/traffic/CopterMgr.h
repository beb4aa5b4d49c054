#pragma once

#include <array>

#include <glm/vec2.hpp>

#include "engine/anim/TimelineHolder.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace city {

// One stop of a helicopter flight.
struct flyConfig {
    glm::vec2 pos{0.0f};
    float time = 0.0f;
};

// Configuration of a helicopter flight, read by the scene's timeline only.
class CopterMgr : public engine::SwitchableComponent {
public:
    static constexpr int posNum = 2;
    std::array<flyConfig, posNum> configList{};
    engine::Ref<engine::TimelineHolder> PD;

    unsigned frameHooks() const override { return 0; }
};

}  // namespace city
