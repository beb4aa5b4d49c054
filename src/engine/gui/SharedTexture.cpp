/*
 * Counts the users of a texture and runs a release hook when the last one lets go.
 */
#include "engine/gui/SharedTexture.h"

namespace engine::gui {

SharedTexture::SharedTexture(Ref<Texture> texture, ReleaseHook onRelease)
    : texture_(std::move(texture)), onRelease_(std::move(onRelease)) {}

int SharedTexture::release() {
    if (references_ == 0) return 0;
    if (--references_ == 0) {
        ReleaseHook hook = std::move(onRelease_);
        onRelease_ = nullptr;
        // Without a hook the texture stays held, and can be retained again.
        if (hook) {
            hook(*this);
            texture_.reset();
        }
    }
    return references_;
}

}  // namespace engine::gui
