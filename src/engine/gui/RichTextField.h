#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/gui/Loader.h"
#include "engine/gui/TextField.h"
#include "engine/gui/text/RichMarkup.h"

namespace engine::gui::text {
class UbbParser;
}

namespace engine::gui {

// A text field whose text is bracket markup ([b], [color=#..], [size=..],
// [img]url[/img], [url=..]..., and whatever handlers the system adds to the
// parser's table), read into styled runs. Pictures are child loaders, so
// "ui://" items and the game's own URLs both show; the emoji table puts a
// picture in place of each code point it names.
class RichTextField : public TextField {
public:
    using LinkCallback = std::function<void(const std::string& href)>;

    // False shows the text as it is (emoji still become pictures).
    bool markupEnabled() const { return markup_; }
    void setMarkupEnabled(bool on);
    const text::EmojiTable& emoji() const { return emoji_; }
    // The bracket table the text is read with; null for the shared one. It
    // must outlive the field (a singleton, say).
    text::UbbParser* parser() const { return parser_; }
    void setParser(text::UbbParser* parser);
    void setEmoji(text::EmojiTable table);

    // The link under a point in the field's pixels, or the empty text.
    std::string linkAt(glm::vec2 local);
    // Runs the link callback for the link under the point; false when there is none.
    bool clickAt(glm::vec2 local);
    void setOnLink(LinkCallback callback) { onLink_ = std::move(callback); }

    // The pictures shown, in text order.
    int imageCount() const { return static_cast<int>(loaders_.size()); }
    Loader* imageAt(int index) const;

protected:
    std::vector<text::TextRun> runs() override;
    void laidOut() override;
    // Gives pictures without a size one: a package item's own, or the font's height.
    void sizeImages(text::RichContent& content) const;

    text::RichContent content_;

private:
    bool markup_ = true;
    text::EmojiTable emoji_;
    text::UbbParser* parser_ = nullptr;
    std::vector<Ref<Loader>> loaders_;
    LinkCallback onLink_;
};

}  // namespace engine::gui
