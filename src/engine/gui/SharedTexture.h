#pragma once

#include <functional>

#include <memory>
#include "engine/assets/Texture.h"

namespace engine::gui {

// A texture shown by loaders, counted by those that show it. When the last
// one lets go the release hook runs (an external texture's free counterpart)
// once, and the texture is no longer held. Held by shared pointers: loaders,
// packages and the game's loading code share it.
class SharedTexture {
public:
    using ReleaseHook = std::function<void(SharedTexture&)>;

    explicit SharedTexture(Ref<Texture> texture, ReleaseHook onRelease = {});

    const Ref<Texture>& texture() const { return texture_; }
    int references() const { return references_; }
    void retain() { ++references_; }
    // Returns the count left; the hook runs when it reaches 0.
    int release();

private:
    Ref<Texture> texture_;
    ReleaseHook onRelease_;
    int references_ = 0;
};

}  // namespace engine::gui
