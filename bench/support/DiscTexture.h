#pragma once

#include "engine/assets/Texture.h"

namespace benchsupport {

// The soft disc of discPixels as an engine texture of size x size pixels.
engine::Ref<engine::Texture> discTexture(int size);

}  // namespace benchsupport
