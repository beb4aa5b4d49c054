/*
 * Renders glyphs on a cache miss and packs their coverage into pages. glyph() looks up the key,
 * rasterise() draws through the face sized by Fonts, and place() reserves the rectangle to copy
 * into. Only the last page takes new glyphs. A miss can empty the whole atlas, so references and
 * page indices from earlier glyph() calls may not survive the next one.
 */
#include "engine/gui/text/GlyphAtlas.h"

#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include "engine/gui/text/Fonts.h"

namespace engine::gui::text {

GlyphAtlas& GlyphAtlas::instance() {
    static GlyphAtlas atlas;
    return atlas;
}

void GlyphAtlas::clear() {
    glyphs_.clear();
    pages_.clear();
}

const GlyphBitmap& GlyphAtlas::glyph(const GlyphKey& key) {
    if (auto it = glyphs_.find(key); it != glyphs_.end()) return it->second;
    GlyphBitmap bitmap = rasterise(key);
    // Empty results are stored too, so a blank or failing glyph is not tried again until clear().
    return glyphs_.emplace(key, bitmap).first->second;
}

GlyphBitmap GlyphAtlas::place(int width, int height) {
    const auto fits = [&](const Page& p) {
        // The current shelf may still grow downwards, as nothing lies below it; otherwise the
        // glyph needs room for a new shelf underneath.
        if (p.cursorX + width <= p.width && p.shelfY + std::max(p.shelfHeight, height) <= p.height)
            return true;
        return width <= p.width && p.shelfY + p.shelfHeight + height <= p.height;
    };
    if (pages_.empty() || !fits(pages_.back())) {
        if (static_cast<int>(pages_.size()) >= kMaxPages) clear();
        Page page;
        // A glyph larger than a page gets a page of its own size.
        page.width = std::max(kPageSide, width);
        page.height = std::max(kPageSide, height);
        page.pixels.assign(static_cast<size_t>(page.width) * page.height, 0);
        pages_.push_back(std::move(page));
    }
    Page& p = pages_.back();
    // Same test as the first one in fits: with cursorX 500, a glyph 20 wide would end at 520 on a
    // 512 page, so it opens a new shelf.
    if (p.cursorX + width > p.width || p.shelfY + std::max(p.shelfHeight, height) > p.height) {
        p.shelfY += p.shelfHeight;
        p.shelfHeight = 0;
        p.cursorX = 0;
    }
    GlyphBitmap out;
    out.page = static_cast<int>(pages_.size()) - 1;
    out.x = p.cursorX;
    out.y = p.shelfY;
    out.width = width;
    out.height = height;
    // One empty pixel separates neighbours: a 10x20 glyph on a fresh page leaves cursorX at 11 and
    // shelfHeight at 21.
    p.cursorX += width + 1;
    p.shelfHeight = std::max(p.shelfHeight, height + 1);
    return out;
}

GlyphBitmap GlyphAtlas::rasterise(const GlyphKey& key) {
    ++rasterised_;
    Fonts& fonts = Fonts::instance();
    if (key.face < 0 || key.face >= fonts.faceCount()) return {};
    FT_Face face = fonts.face(key.face, key.pixels);
    if (FT_Load_Glyph(face, key.glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return {};
    FT_GlyphSlot slot = face->glyph;
    // Styling must precede rendering, which replaces the outline with a bitmap. Bold strength is
    // in 64ths of a pixel: 40 pixels give 128, or 2 pixels, and the floor of 32 is half a pixel.
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        // Faces come in one weight and slant; bold and italic are made from it.
        if (key.bold) FT_Outline_Embolden(&slot->outline, std::max(32, key.pixels * 64 / 20));
        if (key.italic) {
            // 16.16 fixed point: 0x3800 is 0.21875, so a point 32 pixels above the baseline moves
            // 7 to the right.
            FT_Matrix shear{0x10000, 0x3800, 0, 0x10000};
            FT_Outline_Transform(&slot->outline, &shear);
        }
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return {};
    const FT_Bitmap& bm = slot->bitmap;
    const int width = static_cast<int>(bm.width), height = static_cast<int>(bm.rows);
    if (width <= 0 || height <= 0 || bm.pixel_mode != FT_PIXEL_MODE_GRAY) return {};
    GlyphBitmap out = place(width, height);
    out.left = slot->bitmap_left;
    out.top = slot->bitmap_top;
    // Fetched only after place(), which may reallocate or empty pages_.
    Page& p = pages_[out.page];
    // Source rows step by pitch, which can differ from the width; atlas rows step by the page
    // width.
    for (int row = 0; row < height; ++row)
        std::memcpy(&p.pixels[static_cast<size_t>(out.y + row) * p.width + out.x],
                    bm.buffer + static_cast<ptrdiff_t>(row) * bm.pitch, width);
    return out;
}

}  // namespace engine::gui::text
