#pragma once

#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/gui/Button.h"
#include "engine/gui/WorldPanel.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"
#include "engine/tween/ValueTween.h"

namespace city {

// A map marker that shows a UI button in the world: the root of the world
// panel under its child "UIPanel", when that root is a button.
class MapItem : public engine::SwitchableComponent {
public:
    static constexpr const char* kPanelChild = "UIPanel";

    engine::Ref<engine::gui::Button> _mainView;
    engine::Ref<engine::gui::WorldPanel> _panel;
    engine::Ref<engine::PolygonCollider> polygon;
    glm::vec3 initScale{0.0f};
    float upAniTime = 0.05f;
    float downAniTime = 0.05f;
    float upScaleRate = 1.0f;
    float downScaleRate = 0.8f;
    glm::vec2 checkPoint{0.0f};

    void start() override;
    unsigned frameHooks() const override { return 0; }

    // The button, looked up on the panel when not yet known; may be null.
    engine::gui::Button* getComponent();
    void setSortingOrder(int order);
    int GetSortingOrder() const;
    bool Isclick(const glm::vec3& pos);
    // Null without a button.
    std::shared_ptr<engine::tween::Vector2Tween> DoDownAni();
    std::shared_ptr<engine::tween::Vector2Tween> DoUpAni();
    void DoClickAni();

private:
    engine::gui::WorldPanel* findPanel() const;
    std::shared_ptr<engine::tween::Vector2Tween> scaleButton(float rate, float seconds);
};

}  // namespace city
