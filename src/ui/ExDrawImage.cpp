/*
 * Lets the player paint over a picture by swiping and reports which share of it is covered.
 * InitMark stores the settings and hooks up the gesture; the first touch runs InitData, which
 * prepares the paint target, the mask showing it and the count of visible texels. Each move paints
 * one brush spot through Paint, and each lift measures the share with percent() and passes it to
 * the callback. InitMark must therefore come first, and teardown returns the borrowed target.
 */
#include "ui/ExDrawImage.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/Image.h"
#include "engine/gui/Loader.h"
#include "engine/gui/PaintSource.h"
#include "engine/gui/SharedTexture.h"
#include "engine/gui/Stage.h"
#include "engine/gui/UiSwipe.h"
#include "engine/render/Graphics.h"
#include "engine/render/Shader.h"

namespace city {

using engine::Ref;

ExDrawImage::ExDrawImage() = default;
ExDrawImage::~ExDrawImage() = default;

// Cuts to a whole texel within 0 and maxValue: 12.7 gives 12, or 10 with a maximum of 10. The
// negated test also sends NaN to 0, and 2147483520 is the largest float that fits an int, so the
// cast cannot overflow.
int ExDrawImage::getValue(float value, int maxValue) {
    if (!(value > 0.0f)) return 0;
    return std::min(maxValue, static_cast<int>(std::min(value, 2147483520.0f)));
}

engine::gui::Image* ExDrawImage::maskImage() const {
    return mask_.get();
}

void ExDrawImage::InitMark(float finishValue, const std::string& sound, ShareCallback func,
                           Ref<engine::Material> mat) {
    allPic_ = 0;
    finishPer_ = std::min(finishValue, kMaxFinish);
    soundValue_ = sound;
    func_ = std::move(func);
    imageIcon_ =
        Ref<engine::gui::Loader>(dynamic_cast<engine::gui::Loader*>(childByName(kIconChild)));
    // Without the icon there is nothing to paint on, so no brush or gesture is made.
    if (!imageIcon_) return;
    brush_ = mat ? mat : engine::Material::create(engine::ShaderLibrary::kPaintBrush);
    engine::gui::Stage* stage = engine::gui::Stage::currentOrNull();
    if (!stage) return;
    gesture_ = std::make_unique<engine::gui::UiSwipe>(stage->runtime(), *this);
    gesture_->setOnBegin([this] { swipeBegan(gesture_->localPosition()); });
    gesture_->setOnMove([this] { swipeMoved(gesture_->position()); });
    gesture_->setOnEnd([this] { swipeEnded(); });
}

void ExDrawImage::InitData() {
    if (!imageIcon_ || !imageIcon_->shown()) return;
    engine::gui::PaintSource source;
    if (!imageIcon_->paintSource(source) || !source.texture) return;
    orgTexture_ = imageIcon_->shown()->texture();
    if (!orgTexture_ || dynamic_cast<engine::RenderTarget*>(orgTexture_.get())) {
        orgTexture_ = nullptr;  // only a plain picture can be read
        return;
    }
    const int tw = orgTexture_->width(), th = orgTexture_->height();
    const glm::vec4 texels = source.texels;
    // The corners may come in either order, hence min and max: x 64 and z 0 give left 0 and right
    // 64.
    left_ = getValue(std::min(texels.x, texels.z), tw);
    right_ = getValue(std::max(texels.x, texels.z), tw);
    top_ = getValue(std::min(texels.y, texels.w), th);
    bottom_ = getValue(std::max(texels.y, texels.w), th);
    const int w = right_ - left_, h = bottom_ - top_;
    if (w <= 0 || h <= 0) return;

    renderTexture_ = engine::RenderTarget::borrow(w, h, 24);
    // Painting starts from all zeros because percent() takes a nonzero first byte as painted.
    auto& paint = renderTexture_->pixelsForWriting();
    std::fill(paint.begin(), paint.end(), 0);
    texture_ = engine::Texture::create(w, h);
    engine::gui::Image& mask = addNew<engine::gui::Image>();
    mask.setName("mask");
    mask.setTouchable(false);
    // The mask lies exactly at the icon's position, which swipeMoved relies on to convert points.
    mask.setPosition(imageIcon_->position());
    mask.setSize({static_cast<float>(w), static_cast<float>(h)});
    mask.setTexture(Ref<engine::Texture>(renderTexture_.get()));
    mask.makeMask(true);
    mask_ = Ref<engine::gui::Image>(&mask);

    // Counts the picture's texels that are not fully transparent, the total percent() divides by.
    // Four bytes make a texel and the fourth is alpha: with a width of 100, x 5 and y 2 read byte
    // (200 + 5) * 4 + 3 = 823.
    const auto& pixels = orgTexture_->pixels();
    for (int y = top_; y < bottom_; ++y)
        for (int x = left_; x < right_; ++x)
            allPic_ += pixels[(static_cast<size_t>(y) * tw + x) * 4 + 3] > 0;
}

void ExDrawImage::swipeBegan(glm::vec2 local) {
    // While no readable picture is shown, orgTexture_ stays empty and the next touch tries again.
    if (!orgTexture_) InitData();
    // A sound name of five characters or fewer is not played.
    if (soundValue_.size() > 5 && playSound_) playSound_(soundValue_);
    // Moves read position(), not localPosition(), so it is set to the touch point in local
    // coordinates first.
    if (gesture_) gesture_->setPosition(local);
}

void ExDrawImage::swipeMoved(glm::vec2 local) {
    Paint(mask_ ? local - mask_->position() : local);
}

void ExDrawImage::Paint(glm::vec2 point) {
    if (!brush_ || !mask_ || !renderTexture_) return;
    const glm::vec2 size = mask_->size();
    if (point.x < 0 || point.y < 0 || point.x > size.x || point.y > size.y) return;
    // Turns the point into a 0 to 1 share of the mask with y flipped: (50, 25) on 200 by 100 gives
    // (0.25, 0.75).
    brush_->setVector("_UV", {point.x / size.x, 1.0f - point.y / size.y, 0.0f, 0.0f});
    engine::Graphics::blit(*renderTexture_, renderTexture_.get(), brush_.get());
    mask_->setTexture(Ref<engine::Texture>(renderTexture_.get()));  // shows the new pixels
}

// Reports on every lift up to and including the first above the threshold. With finishPer_ at 0.6,
// lifts at 0.4 and 0.7 are both reported and later ones are not.
void ExDrawImage::swipeEnded() {
    if (hasFinish_) return;
    const float share = percent();
    if (share > finishPer_) hasFinish_ = true;
    if (func_) func_(share);
}

float ExDrawImage::percent() {
    if (!mask_ || !renderTexture_ || !texture_ || !orgTexture_) return 0.0f;
    // Reading pixels needs the paint target to be the active one, so the previous target is
    // remembered and put back afterwards.
    const Ref<engine::RenderTarget> previous = engine::RenderTarget::active();
    engine::RenderTarget::setActive(renderTexture_);
    const int w = texture_->width(), h = texture_->height();
    engine::Graphics::readPixels(*texture_, {0, 0, w, h});
    engine::RenderTarget::setActive(previous);
    const auto& read = texture_->pixels();
    const auto& picture = orgTexture_->pixels();
    const size_t tw = static_cast<size_t>(orgTexture_->width());
    int64_t count = 0;
    for (int j = 0; j < h; ++j) {
        const uint8_t* row = read.data() + static_cast<size_t>(j) * w * 4;
        // The paint covers only the picture's rectangle, so its row j is compared with row j +
        // top_ of the texture, starting at left_.
        const uint8_t* pic = picture.data() + ((j + top_) * tw + left_) * 4;
        for (int i = 0; i < w; ++i)
            count += (row[i * 4] != 0) & (pic[i * 4 + 3] > 0);
    }
    return static_cast<float>(static_cast<double>(count) / static_cast<double>(allPic_));
}

void ExDrawImage::teardown() {
    // The gesture's callbacks capture this object, so it goes first.
    gesture_.reset();
    // The mask shows the paint target, so it is disposed of before that target is given back for
    // reuse.
    if (mask_) mask_->dispose();
    if (renderTexture_) engine::RenderTarget::giveBack(renderTexture_);
    renderTexture_ = nullptr;
    texture_ = nullptr;
    orgTexture_ = nullptr;
    if (imageIcon_) imageIcon_->setUrl({});
    Label::teardown();
}

}  // namespace city
