/*
 * Blends laid-out text into a texture's four-byte pixels on the CPU. Glyphs are drawn first, each
 * as a coverage bitmap fetched from the shared atlas, and underlines second, so an underline lies
 * over the glyphs it crosses. Both go through the same per-pixel blend, which reads back what
 * earlier steps wrote, so the order of the layout's entries decides what ends up on top.
 */
#include "engine/gui/text/TextRaster.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/Texture.h"
#include "engine/gui/text/GlyphAtlas.h"
#include "engine/gui/text/TextLayout.h"

namespace engine::gui::text {
namespace {

// Straight-alpha "over" of a colour with coverage onto one pixel.
void over(uint8_t* dst, const glm::vec4& color, float coverage) {
    const float a = std::clamp(color.a * coverage, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    const float da = dst[3] / 255.0f;
    // Above zero here because a is, so the division below is defined. Over a fully transparent
    // pixel (da 0) the result is the text colour itself.
    const float outA = a + da * (1.0f - a);
    for (int i = 0; i < 3; ++i) {
        const float c = (color[i] * a + dst[i] / 255.0f * da * (1.0f - a)) / outA;
        dst[i] = static_cast<uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
    }
    dst[3] = static_cast<uint8_t>(outA * 255.0f + 0.5f);
}

}  // namespace

void TextRaster::draw(const TextLayout& layout, Texture& texture, glm::vec2 origin) {
    GlyphAtlas& atlas = GlyphAtlas::instance();
    const int tw = texture.width(), th = texture.height();
    uint8_t* pixels = texture.pixelsForWriting().data();
    for (const PlacedGlyph& placed : layout.glyphs) {
        // A copy: a later glyph may refill the atlas.
        const GlyphBitmap g = atlas.glyph(placed.key);
        if (g.width <= 0) continue;
        const int x0 = static_cast<int>(std::lround(origin.x + placed.pen.x)) + g.left;
        // Rows grow downward, so the bearing is subtracted: a pen at y 20 with top 12 puts the
        // first row at 8.
        const int y0 = static_cast<int>(std::lround(origin.y + placed.pen.y)) - g.top;
        const uint8_t* page = atlas.page(g.page);
        const int pageWidth = atlas.pageWidth(g.page);
        // Clips to the texture: with y0 = -3 the first row drawn is 3. Columns are clipped the
        // same way.
        for (int row = std::max(0, -y0); row < g.height && y0 + row < th; ++row) {
            const uint8_t* src = page + static_cast<size_t>(g.y + row) * pageWidth + g.x;
            uint8_t* dst = pixels + (static_cast<size_t>(y0 + row) * tw) * 4;
            for (int col = std::max(0, -x0); col < g.width && x0 + col < tw; ++col)
                if (src[col])
                    over(dst + static_cast<size_t>(x0 + col) * 4, placed.color, src[col] / 255.0f);
        }
    }
    for (const Underline& line : layout.underlines) {
        const glm::vec4& r = line.rect;
        // The rect holds edges, not a size. Rounding outward keeps thin lines visible: y 10.2 to
        // 10.8 fills row 10 instead of vanishing.
        const int x0 = std::max(0, static_cast<int>(std::floor(origin.x + r.x)));
        const int x1 = std::min(tw, static_cast<int>(std::ceil(origin.x + r.z)));
        const int y0 = std::max(0, static_cast<int>(std::floor(origin.y + r.y)));
        const int y1 = std::min(th, static_cast<int>(std::ceil(origin.y + r.w)));
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                over(pixels + (static_cast<size_t>(y) * tw + x) * 4, line.color, 1.0f);
    }
}

}  // namespace engine::gui::text
