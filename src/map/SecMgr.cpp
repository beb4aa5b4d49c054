/*
 * Tests taps on a map section and animates its scale, alpha and tint. Taps go from screen pixels
 * through the stage camera to a world point, which is tried on the polygons of the active tree.
 * Press and release scale from the size stored in start, so the section must have started before
 * they are used. Fades and tints change the materials of the active sprites.
 */
#include "map/SecMgr.h"

#include <algorithm>

#include "engine/physics/PolygonCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "engine/tween/PlacementTweens.h"
#include "engine/tween/TweenRunner.h"
#include "map/MapColor.h"
#include "map/MapScreen.h"

namespace city {
namespace {

// Sprite renderers of the section and its active descendants that have a material.
std::vector<engine::SpriteDrawable*> tintable(const engine::SceneObject& section) {
    std::vector<engine::SpriteDrawable*> out;
    for (auto* sprite : section.getComponentsInChildren<engine::SpriteDrawable>(false))
        if (sprite->baseMaterial()) out.push_back(sprite);
    return out;
}

}  // namespace

void SecMgr::start() {
    // The animations multiply this stored scale, not the current one, so repeated presses do not
    // shrink the section further and further.
    initScale = placement().localScale();
}

bool SecMgr::Isclick(const glm::vec3& clickScreenPos) {
    engine::SceneObject* stage = engine::SceneObject::find(kStageCamera);
    if (!stage) return false;
    const auto point = worldPointOf(stage->getComponent<engine::Camera>(), clickScreenPos);
    if (!point) return false;
    // Stored once the camera is found, so a test without one keeps the previous point.
    checkPoint = *point;
    for (engine::SceneObject* part : activeTree(sceneObject()))
        for (auto* shape : part->getComponents<engine::PolygonCollider>())
            if (shape->colliderAt(checkPoint)) return true;
    return false;
}

std::shared_ptr<engine::tween::Vector3Tween> SecMgr::DoDownAni() {
    return engine::tween::scaleTo(placement(), initScale * downScaleRate, downAniTime);
}

std::shared_ptr<engine::tween::Vector3Tween> SecMgr::DoUpAni() {
    return engine::tween::scaleTo(placement(), initScale * upScaleRate, upAniTime);
}

std::shared_ptr<engine::tween::Tween> SecMgr::DoClickAni() {
    engine::Ref<SecMgr> self(this);
    DoDownAni()->onComplete([self] {
        if (self) self->DoUpAni();
    });
    // This tween only measures time, 0.05 + 0.05 = 0.1 s by default; the release itself is started
    // by the end of the press.
    auto whole = std::make_shared<engine::tween::Tween>(downAniTime + upAniTime);
    return engine::tween::TweenRunner::current().play(whole);
}

void SecMgr::DoVisibleAni(float endValue, float) {
    // An endValue of 1.5 fades to 1 and -0.2 fades to 0.
    const float alpha = std::clamp(endValue, 0.0f, 1.0f);
    for (engine::SpriteDrawable* sprite : tintable(sceneObject())) {
        // The fade outlives this call, so its lambdas hold a Ref and test it.
        engine::Ref<engine::SpriteDrawable> target(sprite);
        auto fade = std::make_shared<engine::tween::FloatTween>(
            [target] { return target ? target->material()->color().a : 0.0f; },
            [target](const float& a) {
                if (!target) return;
                // Read anew at each step with alpha alone changed, so a tint set during the fade
                // keeps its red, green and blue.
                glm::vec4 color = target->material()->color();
                color.a = a;
                target->material()->setColor(color);
            },
            alpha, kFadeSeconds);
        fade->setTarget(engine::Ref<engine::Object>(sprite));
        engine::tween::TweenRunner::current().play(fade);
    }
}

void SecMgr::SetColor(const std::string& colorString) {
    const glm::vec4 color = MapColor::parseOrClear(colorString);
    for (engine::SpriteDrawable* sprite : tintable(sceneObject()))
        sprite->material()->setColor(color);
}

}  // namespace city
