#include "traffic/Anim.h"

#include <cstdint>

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
    // Scripts may set the index and length to anything: wrap in 64 bits and
    // show only frames the array has.
    int64_t next = (int64_t{frameIndex} + 1) % animLength;
    if (next < 0) next += animLength;
    frameIndex = static_cast<int>(next);
    if (animRenderer && static_cast<size_t>(frameIndex) < SpriteArray.size())
        animRenderer->sprite = SpriteArray[frameIndex];
}

}  // namespace city
