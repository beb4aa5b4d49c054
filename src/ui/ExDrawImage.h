#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/assets/Material.h"
#include "engine/assets/Texture.h"
#include "engine/gui/Label.h"
#include "engine/render/RenderTarget.h"

namespace engine::gui {
class Image;
class UiSwipe;
}  // namespace engine::gui

namespace city {

// A scratch-off picture: where the finger swipes, a brush paints into a
// texture that hides the icon as a reversed mask. At the end of each swipe
// the wiped share of the icon's visible pixels goes to the callback; past the
// threshold the picture counts as finished, once.
class ExDrawImage : public engine::gui::Label {
public:
    using ShareCallback = std::function<void(float)>;
    using SoundPlayer = std::function<void(const std::string&)>;
    static constexpr float kMaxFinish = 0.99f;

    ExDrawImage();
    ~ExDrawImage() override;

    // Without a material the built-in brush paints.
    void InitMark(float finishValue, const std::string& sound, ShareCallback func,
                  engine::Ref<engine::Material> mat = nullptr);
    bool isFinish() const { return hasFinish_; }
    // Plays the swipe's sound; the game's UI sound call by default.
    void setSoundPlayer(SoundPlayer player) { playSound_ = std::move(player); }

    float finishPer() const { return finishPer_; }
    int64_t allPic() const { return allPic_; }
    engine::Ref<engine::Material> paintBrushMat() const { return brush_; }
    void setPaintBrushMat(engine::Ref<engine::Material> mat) { brush_ = std::move(mat); }
    engine::RenderTarget* renderTexture() const { return renderTexture_.get(); }
    engine::gui::Image* maskImage() const;
    engine::gui::UiSwipe* gesture() const { return gesture_.get(); }

    void InitData();
    void Paint(glm::vec2 point);
    float percent();
    static int getValue(float value, int maxValue);

    // The swipe's steps, with the touch point in this component's pixels.
    void swipeBegan(glm::vec2 local);
    void swipeMoved(glm::vec2 local);
    void swipeEnded();

protected:
    void teardown() override;

private:
    std::unique_ptr<engine::gui::UiSwipe> gesture_;
    engine::Ref<engine::RenderTarget> renderTexture_;
    engine::Ref<engine::Texture> texture_;
    engine::Ref<engine::Texture> orgTexture_;
    engine::Ref<engine::Material> brush_;
    engine::Ref<engine::gui::Image> mask_;
    int64_t allPic_ = 0;
    ShareCallback func_;
    bool hasFinish_ = false;
    engine::Ref<engine::gui::Loader> imageIcon_;
    float finishPer_ = 0.9f;
    std::string soundValue_;
    int left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;
    SoundPlayer playSound_;
};

}  // namespace city
