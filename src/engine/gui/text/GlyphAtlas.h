#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace engine::gui::text {

// A glyph of a face at a pixel size and synthetic style.
struct GlyphKey {
    int face = 0;
    uint32_t glyph = 0;
    int pixels = 0;
    bool bold = false;
    bool italic = false;
    bool operator==(const GlyphKey&) const = default;
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& k) const {
        return (static_cast<size_t>(k.glyph) * 1000003u) ^ (static_cast<size_t>(k.face) << 40) ^
               (static_cast<size_t>(k.pixels) << 20) ^ (k.bold ? 1u : 0u) ^ (k.italic ? 2u : 0u);
    }
};

// Coverage of a rasterised glyph in an atlas page; `left` and `top` place it
// from the pen position (top upwards from the baseline).
struct GlyphBitmap {
    int page = 0;
    int x = 0, y = 0;
    int width = 0, height = 0;
    int left = 0, top = 0;
};

// Glyphs rasterised once into 8-bit coverage pages (shelf packed) and found
// again by key, so drawn text is never rasterised twice. When the pages
// reach their budget they are emptied and filled again. Main thread only.
class GlyphAtlas {
public:
    static constexpr int kPageSide = 512;
    static constexpr int kMaxPages = 16;

    static GlyphAtlas& instance();

    // Rasterises the glyph on first use.
    const GlyphBitmap& glyph(const GlyphKey& key);
    const uint8_t* page(int index) const { return pages_.at(index).pixels.data(); }
    int pageWidth(int index) const { return pages_.at(index).width; }

    size_t glyphCount() const { return glyphs_.size(); }
    int pageCount() const { return static_cast<int>(pages_.size()); }
    // Rasterisations since start: repeated drawing leaves it unchanged.
    uint64_t rasterised() const { return rasterised_; }
    void clear();

private:
    struct Page {
        int width = kPageSide, height = kPageSide;
        int shelfY = 0, shelfHeight = 0, cursorX = 0;
        std::vector<uint8_t> pixels;
    };

    GlyphBitmap rasterise(const GlyphKey& key);
    GlyphBitmap place(int width, int height);

    std::unordered_map<GlyphKey, GlyphBitmap, GlyphKeyHash> glyphs_;
    std::vector<Page> pages_;
    uint64_t rasterised_ = 0;
};

}  // namespace engine::gui::text
