/*
 * Turns the field's text into styled runs and keeps a child loader for each placed picture. runs()
 * parses the text into content_ and sizes the pictures before the runs are handed over; laidOut()
 * then puts loaders where the boxes landed. Boxes and links in the layout are indices into
 * content_, so the two must come from the same text.
 */
#include "engine/gui/RichTextField.h"

#include "engine/assets/Sprite.h"
#include "engine/gui/Packages.h"
#include "engine/gui/text/UbbParser.h"

namespace engine::gui {

void RichTextField::setMarkupEnabled(bool on) {
    markup_ = on;
    invalidate();
}

void RichTextField::setEmoji(text::EmojiTable table) {
    emoji_ = std::move(table);
    invalidate();
}

void RichTextField::setParser(text::UbbParser* parser) {
    parser_ = parser;
    invalidate();
}

std::vector<text::TextRun> RichTextField::runs() {
    const text::EmojiTable* table = emoji_.empty() ? nullptr : &emoji_;
    text::UbbParser& parser = parser_ ? *parser_ : text::UbbParser::instance();
    content_ = markup_ ? text::RichMarkup::parse(parser.parse(text()), baseStyle(), table)
                       : text::RichMarkup::plain(text(), baseStyle(), table);
    sizeImages(content_);
    return content_.runs;
}

void RichTextField::sizeImages(text::RichContent& content) const {
    for (text::RichImage& image : content.images) {
        if (image.sized) continue;
        glm::vec2 size(0.0f);
        if (image.url.rfind("ui://", 0) == 0) {
            const Ref<Object> asset = Packages::instance().itemAsset(image.url);
            if (auto sprite = asset.as<Sprite>()) {
                size = {sprite->rect().z, sprite->rect().w};
            } else if (auto texture = asset.as<Texture>()) {
                size = {static_cast<float>(texture->width()),
                        static_cast<float>(texture->height())};
            }
        }
        // Pictures from outside the packages, and items that give no size, get a square of the
        // font's size: 24 by 24 at size 24. Each side is then capped on its own.
        if (size.x <= 0.0f || size.y <= 0.0f) size = glm::vec2(baseStyle().size);
        image.size = glm::min(size, glm::vec2(text::RichMarkup::kMaxImageSide));
    }
    for (text::TextRun& run : content.runs)
        if (run.box >= 0) run.boxSize = content.images[run.box].size;
}

void RichTextField::laidOut() {
    const text::TextLayout& laid = layout();
    const glm::vec2 origin = layoutOrigin();
    size_t used = 0;
    for (const text::PlacedBox& box : laid.boxes) {
        if (box.box < 0 || box.box >= static_cast<int>(content_.images.size())) continue;
        // A loader disposed elsewhere leaves an empty reference; dropping it here means the next
        // entry reused is a live one.
        while (used < loaders_.size() && !loaders_[used])
            loaders_.erase(loaders_.begin() + static_cast<ptrdiff_t>(used));
        if (used == loaders_.size()) {
            Loader& loader = addNew<Loader>();
            loader.setName("image");
            loader.setTouchable(false);
            loaders_.emplace_back(loader);
        }
        Loader& loader = *loaders_[used++];
        loader.setPosition(origin + box.topLeft);
        loader.setSize(box.size);
        // With the address unchanged, a new layout only moves and resizes the loader.
        if (loader.url() != content_.images[box.box].url)
            loader.setUrl(content_.images[box.box].url);
    }
    // Loaders left over from a longer text go: with three loaders and one box, the last two are
    // disposed.
    for (size_t i = used; i < loaders_.size(); ++i)
        if (loaders_[i]) loaders_[i]->dispose();
    loaders_.resize(used);
}

Loader* RichTextField::imageAt(int index) const {
    if (index < 0 || index >= imageCount()) return nullptr;
    return loaders_[index].get();
}

std::string RichTextField::linkAt(glm::vec2 local) {
    const int link = layout().linkAt(local - layoutOrigin());
    if (link < 0 || link >= static_cast<int>(content_.links.size())) return {};
    return content_.links[link];
}

bool RichTextField::clickAt(glm::vec2 local) {
    const int link = layout().linkAt(local - layoutOrigin());
    if (link < 0 || link >= static_cast<int>(content_.links.size())) return false;
    if (onLink_) {
        // Run from a copy, since the callback may call setOnLink and so replace the function while
        // it is running.
        const LinkCallback run = onLink_;
        run(content_.links[link]);
    }
    return true;
}

}  // namespace engine::gui
