#pragma once

#include "engine/gui/Label.h"

namespace engine::gui {

// A label that takes clicks. The touch layer calls click() when a tap ends on
// it; the callback runs then, with the click sound on the stage's source.
class Button : public Label {
public:
    void setOnClick(Callback callback) { onClick_ = std::move(callback); }
    bool hasOnClick() const { return static_cast<bool>(onClick_); }
    // "ui://package/item" of a sound item; empty for silence.
    const std::string& clickSound() const { return clickSound_; }
    void setClickSound(std::string url) { clickSound_ = std::move(url); }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }
    // Runs the click callback (unless disabled); returns whether it ran.
    bool click();
    int clickCount() const { return clicks_; }

private:
    Callback onClick_;
    std::string clickSound_;
    bool enabled_ = true;
    int clicks_ = 0;
};

}  // namespace engine::gui
