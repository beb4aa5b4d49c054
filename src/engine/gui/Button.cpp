#include "engine/gui/Button.h"

#include "engine/assets/SoundClip.h"
#include "engine/gui/Packages.h"
#include "engine/gui/Stage.h"

namespace engine::gui {

bool Button::click() {
    if (!enabled_) return false;
    ++clicks_;
    if (!clickSound_.empty()) {
        if (auto clip = Packages::instance().itemAsset(clickSound_).as<SoundClip>())
            if (Stage* s = stage()) s->playOnce(clip);
    }
    if (!onClick_) return false;
    // A copy: the callback may replace itself or dispose the button.
    Callback run = onClick_;
    run();
    return true;
}

}  // namespace engine::gui
