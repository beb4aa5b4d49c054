#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/SwitchableComponent.h"
#include "engine/tween/Tween.h"
#include "engine/tween/ValueTween.h"

namespace city {

// A map section overlay drawn in the UI camera's space: tap test through
// the stage camera, press animation, tint and fade.
class SecMgr : public engine::SwitchableComponent {
public:
    static constexpr const char* kStageCamera = "Stage Camera";
    // Fades always take this long.
    static constexpr float kFadeSeconds = 2.0f;

    glm::vec2 checkPoint{0.0f};
    glm::vec3 initScale{1.0f};
    float upAniTime = 0.05f;
    float downAniTime = 0.05f;
    float upScaleRate = 1.0f;
    float downScaleRate = 0.8f;

    void start() override;
    unsigned frameHooks() const override { return 0; }

    // Screen pixels through the stage camera; false without one.
    bool Isclick(const glm::vec3& clickScreenPos);
    std::shared_ptr<engine::tween::Vector3Tween> DoDownAni();
    std::shared_ptr<engine::tween::Vector3Tween> DoUpAni();
    // Completes when both halves of the press are over.
    std::shared_ptr<engine::tween::Tween> DoClickAni();
    // `duration` is not used: fades take kFadeSeconds.
    void DoVisibleAni(float endValue, float duration);
    void SetColor(const std::string& colorString);
};

}  // namespace city
