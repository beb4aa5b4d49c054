#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/assets/Texture.h"
#include "engine/gui/Group.h"
#include "engine/gui/text/TextLayout.h"

namespace engine::gui {

// Text shown in a rect: shaped and laid out on change, drawn into a texture
// of its own when it is painted next, so frames reuse the pixels. Auto size
// fits the rect to the text (Both) or its height to the wrapped text
// (Height); otherwise multi-line text wraps at the width.
class TextField : public Group {
public:
    enum class AutoSize { None, Both, Height };
    // The texture the field draws into is at most this large (a field made
    // larger by a package keeps its memory bounded).
    static constexpr int kMaxTextureSide = 4096;
    static constexpr int kMaxTexturePixels = 2048 * 2048;

    TextField();
    ~TextField() override;

    const std::string& text() const { return text_; }
    void setText(std::string text);

    float fontSize() const { return style_.size; }
    void setFontSize(float size);
    glm::vec4 color() const { return style_.color; }
    void setColor(glm::vec4 color);
    bool bold() const { return style_.bold; }
    void setBold(bool on);
    bool italic() const { return style_.italic; }
    void setItalic(bool on);
    bool underline() const { return style_.underline; }
    void setUnderline(bool on);
    text::Align align() const { return align_; }
    void setAlign(text::Align align);
    text::VerticalAlign verticalAlign() const { return verticalAlign_; }
    void setVerticalAlign(text::VerticalAlign align);
    AutoSize autoSize() const { return autoSize_; }
    void setAutoSize(AutoSize mode);
    bool singleLine() const { return singleLine_; }
    void setSingleLine(bool on);
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float pixels);
    text::Direction direction() const { return direction_; }
    void setDirection(text::Direction direction);

    // The laid-out text, in the field's pixels (before vertical alignment).
    const text::TextLayout& layout();
    // The size the text takes.
    glm::vec2 textSize() { return layout().size; }
    // Where the layout's origin sits in the field (vertical alignment).
    glm::vec2 layoutOrigin();
    // What it drew last (null before the first paint or while empty).
    const Texture* texture() const { return texture_.get(); }
    // Times the text was drawn into its texture.
    int rasterCount() const { return rasters_; }

    bool catchesTouches() const override { return true; }
    bool paintSource(PaintSource& out) const override;
    void prepareToPaint() override;

protected:
    // What is laid out; a rich field makes runs from its markup.
    virtual std::vector<text::TextRun> runs();
    // Called after each new layout (rich fields place their pictures).
    virtual void laidOut() {}
    // Marks the layout stale; fields that size themselves lay out at once.
    void invalidate();
    const text::TextStyle& baseStyle() const { return style_; }

private:
    void relayout();
    bool stale() const;

    std::string text_;
    text::TextStyle style_;
    text::Align align_ = text::Align::Left;
    text::VerticalAlign verticalAlign_ = text::VerticalAlign::Top;
    AutoSize autoSize_ = AutoSize::None;
    bool singleLine_ = false;
    float lineSpacing_ = 0.0f;
    text::Direction direction_ = text::Direction::Auto;

    text::TextLayout layout_;
    bool dirty_ = true;
    float laidWidth_ = -1.0f;
    unsigned fontGeneration_ = 0;
    bool laidRtlStage_ = false;
    bool rasterDirty_ = true;
    std::unique_ptr<Texture> texture_;
    int rasters_ = 0;
};

}  // namespace engine::gui
