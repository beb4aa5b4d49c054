/*
 * Turns styled text into a texture in two lazy steps. Setters mark both steps dirty; layout()
 * redoes a stale layout, and prepareToPaint() redraws the texture when the layout or the texture's
 * size has changed. paintSource() just hands out that texture, so prepareToPaint() has to run
 * first. Subclasses take part through runs() and laidOut().
 */
#include "engine/gui/TextField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/gui/Stage.h"
#include "engine/gui/text/Fonts.h"
#include "engine/gui/text/TextRaster.h"

namespace engine::gui {

TextField::TextField() = default;
TextField::~TextField() = default;

void TextField::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    invalidate();
}

void TextField::setFontSize(float size) {
    style_.size = std::clamp(size, text::TextStyle::kMinSize, text::TextStyle::kMaxSize);
    invalidate();
}

void TextField::setColor(glm::vec4 color) {
    style_.color = glm::clamp(color, 0.0f, 1.0f);
    invalidate();
}

void TextField::setBold(bool on) {
    style_.bold = on;
    invalidate();
}

void TextField::setItalic(bool on) {
    style_.italic = on;
    invalidate();
}

void TextField::setUnderline(bool on) {
    style_.underline = on;
    invalidate();
}

void TextField::setAlign(text::Align align) {
    align_ = align;
    invalidate();
}

void TextField::setVerticalAlign(text::VerticalAlign align) {
    verticalAlign_ = align;
    invalidate();
}

void TextField::setAutoSize(AutoSize mode) {
    autoSize_ = mode;
    invalidate();
}

void TextField::setSingleLine(bool on) {
    singleLine_ = on;
    invalidate();
}

void TextField::setLineSpacing(float pixels) {
    lineSpacing_ = std::clamp(pixels, -text::TextStyle::kMaxSize, text::TextStyle::kMaxSize);
    invalidate();
}

void TextField::setDirection(text::Direction direction) {
    direction_ = direction;
    invalidate();
}

// Self-sizing fields lay out now so that size() is right straight after a setter. Fixed ones wait
// until the layout is needed, so several setters in a row cost one layout.
void TextField::invalidate() {
    dirty_ = true;
    rasterDirty_ = true;
    if (autoSize_ != AutoSize::None) relayout();
}

std::vector<text::TextRun> TextField::runs() {
    return {text::TextRun{text_, style_}};
}

// Besides the setters, a new font generation, stage direction or width outdates the layout. With
// AutoSize::Both the width follows from the text, so it isn't compared.
bool TextField::stale() const {
    const Stage* s = stage();
    const bool rtl = s && s->rightToLeft();
    return dirty_ || fontGeneration_ != text::Fonts::instance().generation() ||
           rtl != laidRtlStage_ || (autoSize_ != AutoSize::Both && laidWidth_ != size().x);
}

const text::TextLayout& TextField::layout() {
    if (stale()) relayout();
    return layout_;
}

void TextField::relayout() {
    const Stage* s = stage();
    laidRtlStage_ = s && s->rightToLeft();
    text::LayoutOptions options;
    options.singleLine = singleLine_;
    options.wrap = !singleLine_ && autoSize_ != AutoSize::Both;
    options.width = autoSize_ == AutoSize::Both ? 0.0f : size().x;
    options.align = align_;
    // A right-to-left stage starts texts from the right.
    if (laidRtlStage_ && align_ == text::Align::Left) options.align = text::Align::Right;
    options.direction = direction_;
    options.lineSpacing = lineSpacing_;
    layout_ = text::TextLayout::make(runs(), options);
    dirty_ = false;
    fontGeneration_ = text::Fonts::instance().generation();
    const glm::vec2 fitted = glm::ceil(layout_.size);
    if (autoSize_ == AutoSize::Both && fitted != size()) setSize(fitted);
    if (autoSize_ == AutoSize::Height && fitted.y != size().y) setSize({size().x, fitted.y});
    laidWidth_ = size().x;
    rasterDirty_ = true;
    // Has to come last: an override may call layout(), as TextInput does to place its caret, and
    // would recurse without end if the values stale() reads weren't up to date yet.
    laidOut();
}

glm::vec2 TextField::layoutOrigin() {
    // Negative when the text is taller than the field, which moves Middle and Bottom text up past
    // the top edge. Flooring keeps Middle on whole pixels: 41 high with 20 of text gives 10.
    const float spare = size().y - layout().size.y;
    switch (verticalAlign_) {
        case text::VerticalAlign::Middle:
            return {0.0f, std::floor(spare / 2.0f)};
        case text::VerticalAlign::Bottom:
            return {0.0f, spare};
        case text::VerticalAlign::Top:
        default:
            return {0.0f, 0.0f};
    }
}

void TextField::prepareToPaint() {
    if (stale()) relayout();
    const int w = std::min(kMaxTextureSide, static_cast<int>(std::ceil(size().x)));
    int h = std::min(kMaxTextureSide, static_cast<int>(std::ceil(size().y)));
    // Limits the area as well as the sides: at 4096 wide the height stops at 4194304 / 4096 =
    // 1024.
    if (w > 0 && h > kMaxTexturePixels / w) h = kMaxTexturePixels / w;
    if (w <= 0 || h <= 0 || (layout_.glyphs.empty() && layout_.underlines.empty())) {
        texture_.reset();
        rasterDirty_ = false;
        return;
    }
    if (!rasterDirty_ && texture_ && texture_->width() == w && texture_->height() == h) return;
    if (!texture_ || texture_->width() != w || texture_->height() != h) {
        texture_ = std::make_unique<Texture>(w, h, name());
    } else {
        // The reused buffer still holds the previous text, which would show through around the new
        // glyphs.
        PixelBuffer& pixels = texture_->pixelsForWriting();
        std::memset(pixels.data(), 0, pixels.size());
    }
    text::TextRaster::draw(layout_, *texture_, layoutOrigin());
    rasterDirty_ = false;
    ++rasters_;
}

bool TextField::paintSource(PaintSource& out) const {
    if (!texture_) return false;
    out.texture = texture_.get();
    // The texture covers the field from its top-left corner, pixel for pixel.
    const glm::vec2 shown = glm::min(size(), glm::vec2(texture_->width(), texture_->height()));
    // Unscaled: a 10.4 wide field with an 11 pixel texture shows 10.4 texels over 10.4 pixels, and
    // a field larger than the texture limit leaves the rest unpainted.
    out.texels = {0.0f, 0.0f, shown.x, shown.y};
    out.cover = shown;
    out.color = glm::vec4(1.0f);
    return true;
}

}  // namespace engine::gui
