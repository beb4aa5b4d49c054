/*
 * Handles clicks and press animations for a map marker. The panel and its button are looked up on
 * first need and kept in _panel and _mainView, which the later calls share. start records the
 * button's scale, and the animations scale relative to that.
 */
#include "map/MapItem.h"

#include "engine/scene/SceneObject.h"
#include "engine/tween/TweenRunner.h"
#include "map/MapScreen.h"

namespace city {

void MapItem::start() {
    polygon = sceneObject().getComponent<engine::PolygonCollider>();
    engine::gui::Button* button = getComponent();
    // Without a button the base scale is 1, so one that appears later animates around its natural
    // size.
    initScale = button ? glm::vec3(button->scale(), 0.0f) : glm::vec3(1.0f);
}

engine::gui::WorldPanel* MapItem::findPanel() const {
    for (const auto& child : sceneObject().children())
        if (child->name() == kPanelChild)
            if (auto* panel = child->findComponent<engine::gui::WorldPanel>(true)) return panel;
    return nullptr;
}

engine::gui::Button* MapItem::getComponent() {
    if (_mainView) return _mainView.get();
    if (!_panel) _panel = findPanel();
    if (_panel) _mainView = dynamic_cast<engine::gui::Button*>(_panel->content());
    return _mainView.get();
}

void MapItem::setSortingOrder(int order) {
    if (!_panel) _panel = findPanel();
    if (_panel) _panel->setSortingOrder(order);
}

int MapItem::GetSortingOrder() const {
    // This does not look the panel up, so it reads 0 until another call has found it.
    return _panel ? _panel->sortingOrder() : 0;
}

bool MapItem::Isclick(const glm::vec3& pos) {
    const auto point = mainWorldPoint(pos);
    if (!point) return false;
    checkPoint = *point;
    return polygon && polygon->colliderAt(checkPoint);
}

std::shared_ptr<engine::tween::Vector2Tween> MapItem::scaleButton(float rate, float seconds) {
    engine::gui::Button* button = getComponent();
    if (!button) return nullptr;
    engine::Ref<engine::gui::Button> target(button);
    // The goal is a rate of the recorded scale, not of the current one, so repeated or interrupted
    // clicks do not shrink the button step by step: a base of 1 at rate 0.8 ends at 0.8 each time.
    auto tween = std::make_shared<engine::tween::Vector2Tween>(
        [target] { return target ? target->scale() : glm::vec2(0.0f); },
        [target](const glm::vec2& scale) {
            if (target) target->setScale(scale);
        },
        glm::vec2(initScale) * rate, seconds);
    tween->setTarget(engine::Ref<engine::Object>(button));
    return engine::tween::TweenRunner::current().play(tween);
}

std::shared_ptr<engine::tween::Vector2Tween> MapItem::DoDownAni() {
    return scaleButton(downScaleRate, downAniTime);
}

std::shared_ptr<engine::tween::Vector2Tween> MapItem::DoUpAni() {
    return scaleButton(upScaleRate, upAniTime);
}

void MapItem::DoClickAni() {
    auto down = DoDownAni();
    if (!down) return;
    engine::Ref<MapItem> self(this);
    // The way back up starts once the way down has finished, since both drive the same scale.
    down->onComplete([self] {
        if (self) self->DoUpAni();
    });
}

}  // namespace city
