#pragma once

#include <string>

#include <glm/vec4.hpp>

#include "engine/assets/Texture.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"
#include "platform/ProfileFacts.h"

namespace engine::gui {
class Image;
class TextField;
}  // namespace engine::gui

namespace city {

// The diagnostics overlay: device and performance facts in the screen's
// top-left corner, rebuilt every frame and drawn as a UI toolkit text field over
// the frame. Placed on a scene object when wanted; nothing creates it.
// Switching the component (or its object) off hides the overlay.
class Fps : public engine::SwitchableComponent {
public:
    static constexpr int kBaseScreenWidth = 840;
    static constexpr int kMargin = 4;

    // Drawn behind the text when set.
    engine::Ref<engine::Texture> m_background;
    glm::vec4 m_TextColor{1.0f, 0.5f, 0.0f, 1.0f};
    int m_fontSize = 12;
    float m_FPS = 0.0f;

    void start() override;
    void update() override;
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return kUpdate; }

    // The text of this frame.
    const std::string& profileInfo() const { return m_sbDProfileInfo; }
    // No glyph is drawn larger than this, whatever a scene or script set.
    static constexpr int kMaxDrawnFontSize = 1024;

    // The font size the text is drawn with on a screen `width` pixels wide,
    // between 0 and kMaxDrawnFontSize.
    int fontSize(int width) const;
    int drawnFontSize() const { return drawnFontSize_; }
    engine::gui::TextField* field() const;
    engine::gui::Image* background() const;

    void UpdateProfileInfo();
    // The overlay's lines for `facts`, appended to `out` (which is cleared first).
    static void format(const ProfileFacts& facts, std::string& out);

private:
    ProfileFacts gather();
    void draw();
    void show(bool on);

    std::string m_sbDProfileInfo;
    engine::Ref<engine::gui::Image> background_;
    engine::Ref<engine::gui::TextField> field_;
    int drawnFontSize_ = 0;
    std::uint64_t scriptHeapPeak_ = 0;
};

}  // namespace city
