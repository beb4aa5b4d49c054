#pragma once

#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;
struct hb_font_t;

namespace engine::gui::text {

// The fallback chain of font faces the UI draws text with: a code point is
// drawn from the first face that has a glyph for it. The default chain is
// made of Debian's font packages and covers Latin, Cyrillic, Greek, Arabic,
// Hebrew, Thai and the Chinese, Japanese and Korean tables. Main thread only.
class Fonts {
public:
    static Fonts& instance();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // Font files of the default chain, in order.
    static std::vector<std::string> defaultFiles();

    // Replaces the chain by the files that open (".ttc" collections use face 0);
    // returns how many opened. An empty chain draws nothing.
    int setChain(const std::vector<std::string>& files);
    // Adds a face last; false when the file is not a font.
    bool add(const std::string& file);
    int faceCount() const { return static_cast<int>(faces_.size()); }
    const std::string& faceFile(int face) const;

    // The first face with a glyph for the code point, or -1.
    int faceFor(char32_t codePoint) const;
    bool hasGlyph(int face, char32_t codePoint) const;

    // The face set to a pixel size, for shaping and rasterising.
    FT_FaceRec_* face(int face, int pixels);
    hb_font_t* shaper(int face, int pixels);
    // Ascender and descender (positive down) in pixels at that size.
    float ascender(int face, int pixels);
    float descender(int face, int pixels);
    // Bumped whenever the chain changes, so cached layouts know to redo.
    unsigned generation() const { return generation_; }

private:
    struct Face;
    Fonts();
    Face& sized(int face, int pixels);

    FT_LibraryRec_* library_ = nullptr;
    std::vector<std::unique_ptr<Face>> faces_;
    unsigned generation_ = 1;
};

}  // namespace engine::gui::text
