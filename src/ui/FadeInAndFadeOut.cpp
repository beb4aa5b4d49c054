/*
 * Steps a sprite's alpha each frame while a fade switch is on, and carries its lamps and effect
 * objects along. update() scales the step by frame time and clears a switch once fade() reports
 * that the alpha had left its range.
 */
#include "ui/FadeInAndFadeOut.h"

#include <string>
#include <vector>

#include "engine/render/SpriteDrawable.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"

namespace city {
namespace {

constexpr const char* kCarLightTag = "CarLight";

bool isEffect(const std::string& name) {
    return name.find("uieffect") != std::string::npos || name.find("night") != std::string::npos;
}

// The object and every descendant, active or not; a work list keeps deep
// trees off the call stack.
std::vector<engine::SceneObject*> selfAndDescendants(engine::SceneObject& root) {
    // Walked by index because push_back may reallocate the vector during the loop.
    std::vector<engine::SceneObject*> all{&root};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (const auto& child : all[i]->children())
            all.push_back(child.get());
    return all;
}

}  // namespace

void FadeInAndFadeOut::update() {
    if (!IsFadeIn && !IsFadeOut) return;
    auto* sprite = sceneObject().getComponent<engine::SpriteDrawable>();
    if (!sprite) return;
    const float dt = static_cast<float>(engine::Runtime::current().frameTime().delta());
    // With both switches on, both steps run in one frame: a delta of 0.1 s adds 0.05 and then
    // takes 0.03, and effects end up hidden because the fade out runs last.
    if (IsFadeIn && !fade(*sprite, dt * kFadeInPerSecond, true)) IsFadeIn = false;
    if (IsFadeOut && !fade(*sprite, -dt * kFadeOutPerSecond, false)) IsFadeOut = false;
}

bool FadeInAndFadeOut::fade(engine::SpriteDrawable& sprite, float change, bool show) {
    engine::Material& material = *sprite.material();
    glm::vec4 color = material.color();
    if (color.a < 0.0f || color.a > 1.0f) return false;
    // From alpha 0.5 with a change of 0.1, the sprite gets 0.6 and its car lights 0.7.
    color.a += change;
    material.setColor(color);
    // Car lights run one step ahead of the body they belong to.
    const glm::vec4 light(color.r, color.g, color.b, color.a + change);
    for (engine::SceneObject* object : selfAndDescendants(sceneObject())) {
        if (object->hasTag(kCarLightTag))
            if (auto* lamp = object->getComponent<engine::SpriteDrawable>())
                lamp->material()->setColor(light);
        if (isEffect(object->name())) object->setActive(show);
    }
    return true;
}

}  // namespace city
