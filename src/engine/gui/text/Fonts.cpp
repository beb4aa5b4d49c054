/*
 * Opens font files with FreeType and pairs each with a HarfBuzz font over the same FT_Face, kept
 * in fallback order and addressed by index. Each entry has one FT_Face for all sizes, so size is
 * shared state. Whatever depends on size goes through sized(), and a pointer it hands out stays at
 * that size only until the same face is requested at another.
 */
#include "engine/gui/text/Fonts.h"

#include <stdexcept>

#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

namespace engine::gui::text {

struct Fonts::Face {
    std::string file;
    FT_Face ft = nullptr;
    hb_font_t* hb = nullptr;
    int pixels = 0;

    ~Face() {
        if (hb) hb_font_destroy(hb);
        if (ft) FT_Done_Face(ft);
    }
};

Fonts& Fonts::instance() {
    static Fonts fonts;
    return fonts;
}

Fonts::Fonts() {
    if (FT_Init_FreeType(&library_) != 0) throw std::runtime_error("FreeType does not start");
    setChain(defaultFiles());
}

Fonts::~Fonts() {
    // Faces must go first: FT_Done_FreeType also frees the library's remaining faces, so a later
    // FT_Done_Face would touch freed memory.
    faces_.clear();
    FT_Done_FreeType(library_);
}

std::vector<std::string> Fonts::defaultFiles() {
    return {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",  // Latin, Cyrillic, Greek, Arabic,
                                                            // Hebrew
        "/usr/share/fonts/truetype/tlwg/Loma.ttf",          // Thai
        "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",   // Chinese, Japanese, Korean
    };
}

int Fonts::setChain(const std::vector<std::string>& files) {
    faces_.clear();
    // Counts even when no file opens, and add() counts again per opened face: two opened out of
    // three raise it by 3.
    ++generation_;
    for (const auto& file : files)
        add(file);
    return faceCount();
}

bool Fonts::add(const std::string& file) {
    auto face = std::make_unique<Face>();
    face->file = file;
    if (FT_New_Face(library_, file.c_str(), 0, &face->ft) != 0) {
        face->ft = nullptr;
        return false;
    }
    // Rejects fonts without a selected character map or with bitmaps only; returning destroys the
    // Face, which closes the file.
    if (!face->ft->charmap || !FT_IS_SCALABLE(face->ft)) return false;
    face->hb = hb_ft_font_create_referenced(face->ft);
    faces_.push_back(std::move(face));
    ++generation_;
    return true;
}

const std::string& Fonts::faceFile(int face) const {
    return faces_.at(face)->file;
}

bool Fonts::hasGlyph(int face, char32_t cp) const {
    if (face < 0 || face >= faceCount()) return false;
    // Glyph index 0 means the character is missing.
    return FT_Get_Char_Index(faces_[face]->ft, cp) != 0;
}

int Fonts::faceFor(char32_t cp) const {
    for (int i = 0; i < faceCount(); ++i)
        if (hasGlyph(i, cp)) return i;
    return -1;
}

Fonts::Face& Fonts::sized(int face, int pixels) {
    Face& f = *faces_.at(face);
    if (f.pixels != pixels) {
        FT_Set_Pixel_Sizes(f.ft, 0, static_cast<FT_UInt>(pixels));
        // HarfBuzz keeps its own scale, so without this call shaping would go on using the
        // previous size.
        hb_ft_font_changed(f.hb);
        f.pixels = pixels;
    }
    return f;
}

FT_FaceRec_* Fonts::face(int face, int pixels) {
    return sized(face, pixels).ft;
}

hb_font_t* Fonts::shaper(int face, int pixels) {
    return sized(face, pixels).hb;
}

float Fonts::ascender(int face, int pixels) {
    // FreeType metrics count 64ths of a pixel: 1216 gives 19.0.
    return static_cast<float>(sized(face, pixels).ft->size->metrics.ascender) / 64.0f;
}

float Fonts::descender(int face, int pixels) {
    return -static_cast<float>(sized(face, pixels).ft->size->metrics.descender) / 64.0f;
}

}  // namespace engine::gui::text
