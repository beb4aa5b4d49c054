#include "traffic/Anim.h"

#include "engine/scene/Runtime.h"

namespace city {

void Anim::start() {
    animTimeInterval = 1.0f / animSpeed;
    animLength = static_cast<int>(SpriteArray.size());
}

void Anim::update() {
    step(static_cast<float>(engine::Runtime::current().frameTime().delta()));
}

void Anim::step(float seconds) {
    animTimer += seconds;
    if (animTimer <= animTimeInterval || animLength <= 0) return;
    animTimer -= animTimeInterval;
    frameIndex = (frameIndex + 1) % animLength;
    if (animRenderer) animRenderer->sprite = SpriteArray[frameIndex];
}

}  // namespace city
