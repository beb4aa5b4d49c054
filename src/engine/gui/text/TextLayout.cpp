/*
 * Turns styled runs into positioned glyphs, boxes, underlines, link areas and caret stops. Builder
 * decodes the runs into paragraphs of characters, picks font faces, lets FriBidi assign embedding
 * levels and HarfBuzz shape stretches of like characters, then breaks lines by the summed
 * advances. placeLine puts a line's pieces in drawing order and places them from x = 0, while y_
 * carries the top of the next line. align() shifts the lines once all widths are known, using
 * marks_ to tell which output belongs to which line, so marks_ and the lines must grow in step.
 */
#include "engine/gui/text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include <fribidi.h>
#include <hb.h>

#include "engine/gui/text/Fonts.h"
#include "engine/gui/text/Utf8.h"

namespace engine::gui::text {
namespace {

// Stands for an inline box in the character list, so that a box takes part in direction and line
// breaking like a character.
constexpr char32_t kObject = 0xFFFC;

struct Char {
    char32_t cp = 0;
    int run = 0;
    uint32_t byte = 0;
    int face = -1;
};

struct Glyph {
    uint32_t id = 0;
    float advance = 0.0f, dx = 0.0f, dy = 0.0f;
    int cluster = 0;  // index of its first character in the paragraph
};

// Characters of one run, face and embedding level, shaped together.
struct Segment {
    int begin = 0, end = 0;
    int run = 0, face = -1, level = 0, pixels = 16;
    bool box = false;
    std::vector<Glyph> glyphs;
};

// Points into the segment list owned by paragraph(), which must not change while a line is being
// placed.
struct Piece {
    const Segment* segment;
    int begin, end;  // glyph range in drawing order
};

bool isSpace(char32_t cp) {
    return cp == ' ' || cp == '\t' || cp == 0x3000 || cp == 0xA0;
}

// Ideographic tables break between any two characters.
bool isWide(char32_t cp) {
    // The object character counts as wide, so a line may break on either side of a box.
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) ||
           (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFF00 && cp <= 0xFFEF) ||
           (cp >= 0x20000 && cp <= 0x3FFFF) || cp == kObject;
}

int pixelsOf(const TextStyle& style) {
    return static_cast<int>(
        std::lround(std::clamp(style.size, TextStyle::kMinSize, TextStyle::kMaxSize)));
}

class Builder {
public:
    Builder(const std::vector<TextRun>& runs, const LayoutOptions& options)
        : runs_(runs), options_(options), fonts_(Fonts::instance()) {}

    TextLayout build();

private:
    // Sizes of the output lists when a line began; the line owns the entries from its mark up to
    // the next one.
    struct LineMarks {
        size_t glyphs, boxes, underlines, links, carets;
    };

    void paragraph(const std::vector<Char>& chars, bool last);
    void chooseFaces(std::vector<Char>& chars) const;
    std::vector<Segment> segments(const std::vector<Char>& chars,
                                  const std::vector<FriBidiLevel>& levels) const;
    void shape(Segment& segment, const std::vector<uint32_t>& cps) const;
    void placeLine(const std::vector<Char>& chars, const std::vector<Segment>& segments, int begin,
                   int end, int shown, bool paraRtl, bool lastOfText);
    void empty(const std::vector<Char>& chars, bool lastOfText);
    void endStop(float x, bool lastOfText, const std::vector<Char>& chars, int index);
    void align();

    const std::vector<TextRun>& runs_;
    const LayoutOptions& options_;
    Fonts& fonts_;
    TextLayout out_;
    float y_ = 0.0f;
    std::vector<LineMarks> marks_;
    bool firstParagraph_ = true;
    bool lastRtl_ = false;
};

TextLayout Builder::build() {
    std::vector<Char> chars;
    for (int r = 0; r < static_cast<int>(runs_.size()); ++r) {
        const TextRun& run = runs_[r];
        if (run.box >= 0) {
            chars.push_back({kObject, r, 0, -1});
            continue;
        }
        for (const CodeUnit& unit : Utf8::decode(run.text)) {
            char32_t cp = unit.valid ? unit.codePoint : Utf8::kReplacement;
            if (cp == '\r') continue;
            if (cp == '\t' || (options_.singleLine && cp == '\n')) cp = ' ';
            if (cp == '\n') {
                chooseFaces(chars);
                paragraph(chars, false);
                // The newline's own stop ends the line it closes.
                chars.clear();
                // The newline's stop sits at the end of its line: the right edge, or x = 0 in a
                // right-to-left paragraph. endStop() fills in the line, then run and byte are set
                // to those of the newline.
                const float end = out_.lines.empty() || lastRtl_ ? 0.0f : out_.lines.back().width;
                endStop(end, false, chars, 0);
                out_.carets.back().run = r;
                out_.carets.back().byte = unit.offset;
                continue;
            }
            chars.push_back({cp, r, unit.offset, -1});
        }
    }
    chooseFaces(chars);
    // Runs even with no characters left, so text ending in a newline gets a last empty line with
    // its own stop: "a\n" makes two lines and three stops.
    paragraph(chars, true);
    align();
    return std::move(out_);
}

void Builder::chooseFaces(std::vector<Char>& chars) const {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    int previous = -1;
    for (Char& c : chars) {
        // A box needs no face and leaves `previous` as it was, so text after a picture can go on
        // in the same face.
        if (c.cp == kObject && runs_[c.run].box >= 0) continue;
        const hb_script_t script = hb_unicode_script(unicode, c.cp);
        const bool neutral = script == HB_SCRIPT_COMMON || script == HB_SCRIPT_INHERITED ||
                             script == HB_SCRIPT_UNKNOWN;
        // Spaces, digits and marks stay in the face around them.
        if (neutral && previous >= 0 && fonts_.hasGlyph(previous, c.cp)) {
            c.face = previous;
        } else {
            c.face = fonts_.faceFor(c.cp);
            if (c.face < 0) c.face = previous >= 0 ? previous : (fonts_.faceCount() > 0 ? 0 : -1);
        }
        previous = c.face;
    }
}

std::vector<Segment> Builder::segments(const std::vector<Char>& chars,
                                       const std::vector<FriBidiLevel>& levels) const {
    std::vector<uint32_t> cps(chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
        cps[i] = chars[i].cp;
    std::vector<Segment> out;
    const int n = static_cast<int>(chars.size());
    for (int i = 0; i < n;) {
        Segment s;
        s.begin = i;
        s.run = chars[i].run;
        s.face = chars[i].face;
        s.level = levels[i];
        s.box = runs_[s.run].box >= 0;
        s.pixels = pixelsOf(runs_[s.run].style);
        int j = i + 1;
        while (!s.box && j < n && chars[j].run == s.run && chars[j].face == s.face &&
               levels[j] == s.level)
            ++j;
        s.end = j;
        shape(s, cps);
        out.push_back(std::move(s));
        i = j;
    }
    return out;
}

void Builder::shape(Segment& s, const std::vector<uint32_t>& cps) const {
    if (s.box) {
        s.glyphs.push_back({0, runs_[s.run].boxSize.x, 0.0f, 0.0f, s.begin});
        return;
    }
    if (s.face < 0) return;
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole paragraph is handed over with the segment as a range in it, so that letters can
    // join across a change of style. Cluster numbers then index the paragraph, which the width
    // sums and caret positions rely on.
    hb_buffer_add_utf32(buffer, cps.data(), static_cast<int>(cps.size()),
                        static_cast<unsigned>(s.begin), s.end - s.begin);
    // Set before the guess, which fills in only what is still unset, here the script and language.
    hb_buffer_set_direction(buffer, (s.level & 1) ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer);
    hb_shape(fonts_.shaper(s.face, s.pixels), buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    s.glyphs.reserve(count);
    // Positions are in 64ths of a pixel, so 640 becomes 10.
    for (unsigned g = 0; g < count; ++g)
        s.glyphs.push_back({info[g].codepoint, pos[g].x_advance / 64.0f, pos[g].x_offset / 64.0f,
                            pos[g].y_offset / 64.0f, static_cast<int>(info[g].cluster)});
    hb_buffer_destroy(buffer);
}

void Builder::paragraph(const std::vector<Char>& chars, bool last) {
    const int n = static_cast<int>(chars.size());
    if (n == 0) {
        lastRtl_ = options_.direction == Direction::RightToLeft;
        empty(chars, last);
        firstParagraph_ = false;
        return;
    }
    std::vector<uint32_t> cps(n);
    for (int i = 0; i < n; ++i)
        cps[i] = chars[i].cp;
    // FRIBIDI_PAR_ON leaves the direction to the text. The level call below writes the resolved
    // direction back into `base`, so `base` is read only after it.
    FriBidiParType base = options_.direction == Direction::RightToLeft   ? FRIBIDI_PAR_RTL
                          : options_.direction == Direction::LeftToRight ? FRIBIDI_PAR_LTR
                                                                         : FRIBIDI_PAR_ON;
    std::vector<FriBidiCharType> types(n);
    std::vector<FriBidiBracketType> brackets(n);
    std::vector<FriBidiLevel> levels(n, 0);
    fribidi_get_bidi_types(cps.data(), n, types.data());
    fribidi_get_bracket_types(cps.data(), n, types.data(), brackets.data());
    // A zero return means failure; the paragraph then gets level 0 throughout, which is left to
    // right.
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base,
                                            levels.data()) == 0)
        std::fill(levels.begin(), levels.end(), 0);
    const bool rtl = FRIBIDI_IS_RTL(base);
    lastRtl_ = rtl;
    if (firstParagraph_) out_.rightToLeft = rtl;
    firstParagraph_ = false;

    const std::vector<Segment> segs = segments(chars, levels);
    // A cluster's width is booked on its first character. In an "fi" ligature f holds the whole
    // advance, while i has 0 and no cluster start, so no line can break inside it.
    std::vector<float> advance(n, 0.0f);
    std::vector<bool> clusterStart(n, false);
    for (const Segment& s : segs)
        for (const Glyph& g : s.glyphs) {
            advance[g.cluster] += g.advance;
            clusterStart[g.cluster] = true;
        }
    const float limit = options_.width;
    const bool wrap = options_.wrap && !options_.singleLine && limit > 0.0f;
    int lineStart = 0, lastBreak = -1;
    float width = 0.0f;
    // With ten-pixel characters and a limit of 50, "aaa bbb" reaches 50 with the first b, which
    // still fits; the second b would make 60. The line then breaks at index 4, the last place
    // allowed, and the width restarts with the 10 of the first b.
    for (int i = 0; i < n; ++i) {
        const bool breakable =
            i > lineStart && clusterStart[i] && !isSpace(chars[i].cp) &&
            (isSpace(chars[i - 1].cp) || isWide(chars[i].cp) || isWide(chars[i - 1].cp));
        if (breakable) lastBreak = i;
        // Spaces do not trigger a break, so they may hang over the limit. Requiring i > lineStart
        // keeps at least one character on a line, however narrow the limit.
        if (wrap && i > lineStart && clusterStart[i] && !isSpace(chars[i].cp) &&
            width + advance[i] > limit) {
            const int at = lastBreak > lineStart ? lastBreak : i;
            // Trailing spaces are neither drawn nor counted in the line's width, but placeLine
            // still gives them caret stops.
            int shown = at;
            while (shown > lineStart && isSpace(chars[shown - 1].cp))
                --shown;
            placeLine(chars, segs, lineStart, at, shown, rtl, false);
            lineStart = at;
            lastBreak = -1;
            width = 0.0f;
            for (int k = lineStart; k < i; ++k)
                width += advance[k];
        }
        width += advance[i];
    }
    // The paragraph's last line passes n as `shown`, so its trailing spaces keep their width and
    // their own stops.
    placeLine(chars, segs, lineStart, n, n, rtl, last);
}

// Gives a line without characters the height of the first run's style. With no fonts loaded, 16
// pixels split into 12.8 above the baseline and 3.2 below.
void Builder::empty(const std::vector<Char>& chars, bool lastOfText) {
    (void)chars;
    const TextStyle style = runs_.empty() ? TextStyle{} : runs_.front().style;
    const int px = pixelsOf(style);
    float ascent = px * 0.8f, descent = px * 0.2f;
    if (fonts_.faceCount() > 0) ascent = fonts_.ascender(0, px), descent = fonts_.descender(0, px);
    marks_.push_back({out_.glyphs.size(), out_.boxes.size(), out_.underlines.size(),
                      out_.linkAreas.size(), out_.carets.size()});
    out_.lines.push_back({y_, ascent + descent, y_ + ascent, 0.0f, 0.0f});
    y_ += ascent + descent + options_.lineSpacing;
    if (lastOfText) endStop(0.0f, true, chars, 0);
}

// Names the last entry of out_.lines, so the line has to be added before its stop.
void Builder::endStop(float x, bool lastOfText, const std::vector<Char>&, int) {
    CaretStop stop;
    stop.line = static_cast<int>(out_.lines.size()) - 1;
    stop.x = x;
    if (lastOfText) {
        stop.run = runs_.empty() ? 0 : static_cast<int>(runs_.size()) - 1;
        stop.byte = runs_.empty() ? 0 : static_cast<uint32_t>(runs_.back().text.size());
        // A box counts as one byte long, so the stop after it differs from the stop before it at
        // byte 0.
        if (!runs_.empty() && runs_.back().box >= 0) stop.byte = 1;
    }
    out_.carets.push_back(stop);
}

void Builder::placeLine(const std::vector<Char>& chars, const std::vector<Segment>& segs, int begin,
                        int end, int shown, bool paraRtl, bool lastOfText) {
    marks_.push_back({out_.glyphs.size(), out_.boxes.size(), out_.underlines.size(),
                      out_.linkAreas.size(), out_.carets.size()});
    // The pieces of each segment inside the line, in text order.
    std::vector<Piece> pieces;
    for (const Segment& s : segs) {
        if (s.end <= begin || s.begin >= shown) continue;
        int first = -1, last = -1;
        for (int g = 0; g < static_cast<int>(s.glyphs.size()); ++g) {
            // HarfBuzz returns glyphs in drawing order with clusters running one way, so those
            // inside the line form one unbroken range.
            const int c = s.glyphs[g].cluster;
            if (c < begin || c >= shown) continue;
            if (first < 0) first = g;
            last = g;
        }
        if (first >= 0) pieces.push_back({&s, first, last + 1});
    }
    // Runs at deeper levels turn round, deepest first.
    int maxLevel = 0, minOdd = 1000;
    for (const Piece& p : pieces) {
        maxLevel = std::max(maxLevel, p.segment->level);
        if (p.segment->level & 1) minOdd = std::min(minOdd, p.segment->level);
    }
    // Whole pieces are reordered, since the glyphs inside them are already in drawing order. With
    // A to E at levels 0, 1, 2, 1, 0, level 2 turns C alone and level 1 turns B C D, giving A D C
    // B E. Without an odd level minOdd stays 1000 and nothing moves.
    for (int level = maxLevel; level >= minOdd && level >= 1; --level)
        for (size_t i = 0; i < pieces.size();) {
            if (pieces[i].segment->level < level) {
                ++i;
                continue;
            }
            size_t j = i;
            while (j < pieces.size() && pieces[j].segment->level >= level)
                ++j;
            std::reverse(pieces.begin() + static_cast<ptrdiff_t>(i),
                         pieces.begin() + static_cast<ptrdiff_t>(j));
            i = j;
        }

    float ascent = 0.0f, descent = 0.0f;
    for (const Piece& p : pieces) {
        const Segment& s = *p.segment;
        if (s.box) {
            ascent = std::max(ascent, runs_[s.run].boxSize.y);
        } else if (s.face >= 0) {
            ascent = std::max(ascent, fonts_.ascender(s.face, s.pixels));
            descent = std::max(descent, fonts_.descender(s.face, s.pixels));
        }
    }
    if (pieces.empty()) {
        const int px =
            pixelsOf(runs_[chars[begin < static_cast<int>(chars.size()) ? begin : 0].run].style);
        ascent = fonts_.faceCount() > 0 ? fonts_.ascender(0, px) : px * 0.8f;
        descent = fonts_.faceCount() > 0 ? fonts_.descender(0, px) : px * 0.2f;
    }
    const float baseline = y_ + ascent;
    std::vector<float> charX(chars.size(), -1.0f);
    float x = 0.0f;
    for (const Piece& p : pieces) {
        const Segment& s = *p.segment;
        const TextStyle& style = runs_[s.run].style;
        const bool rtl = s.level & 1;
        const float left = x;
        for (int g = p.begin; g < p.end; ++g) {
            const Glyph& glyph = s.glyphs[g];
            const float before = x;
            x += glyph.advance;
            // The caret before a character stands at its leading edge: for an advance of 10 from x
            // = 30 that is 30 left to right and 40 right to left.
            charX[glyph.cluster] = rtl ? x : before;
            if (s.box) {
                out_.boxes.push_back({runs_[s.run].box,
                                      s.run,
                                      {before, baseline - runs_[s.run].boxSize.y},
                                      runs_[s.run].boxSize});
                continue;
            }
            PlacedGlyph placed;
            // Bold and italic go only into the key; shaping used the face and size alone, so they
            // do not change the advances.
            placed.key = {s.face, glyph.id, s.pixels, style.bold, style.italic};
            // Shaping offsets point up while y grows downward, so dy is subtracted.
            placed.pen = {before + glyph.dx, baseline - glyph.dy};
            placed.color = style.color;
            placed.run = s.run;
            placed.byte = chars[glyph.cluster].byte;
            out_.glyphs.push_back(placed);
        }
        if (style.underline && !s.box) {
            const float thick = std::max(1.0f, std::round(s.pixels / 16.0f));
            const float top = std::round(baseline + std::max(1.0f, s.pixels / 12.0f));
            out_.underlines.push_back({{left, top, x, top + thick}, style.color});
        }
        // One area per piece, at full line height, so a wrapped link has several. The two lists
        // are pushed together because linkAt() pairs them by index.
        if (style.link >= 0) {
            out_.linkAreas.push_back({left, y_, x, y_ + ascent + descent});
            out_.linkOfArea.push_back(style.link);
        }
    }
    const float lineEnd = paraRtl ? 0.0f : x;
    for (int c = begin; c < end; ++c) {
        // Characters inside a cluster, and hidden spaces, share the stop before them.
        if (charX[c] < 0.0f) charX[c] = c > begin && c < shown ? charX[c - 1] : lineEnd;
        // The size of out_.lines is this line's index only because the line itself is added after
        // the loop.
        out_.carets.push_back(
            {chars[c].run, chars[c].byte, static_cast<int>(out_.lines.size()), charX[c]});
    }
    out_.lines.push_back({y_, ascent + descent, baseline, 0.0f, x});
    y_ += ascent + descent + options_.lineSpacing;
    if (lastOfText) endStop(lineEnd, true, chars, 0);
}

void Builder::align() {
    float widest = 0.0f;
    for (const Line& line : out_.lines)
        widest = std::max(widest, line.width);
    const float box = options_.width > 0.0f ? options_.width : widest;
    // A closing mark, so that the last line can read marks_[l + 1] too.
    marks_.push_back({out_.glyphs.size(), out_.boxes.size(), out_.underlines.size(),
                      out_.linkAreas.size(), out_.carets.size()});
    for (size_t l = 0; l < out_.lines.size(); ++l) {
        Line& line = out_.lines[l];
        float shift = 0.0f;
        // Rounded down to whole pixels: a width of 61 in a box of 100 shifts by 19. A line wider
        // than the box gets a negative shift, so 130 in 100 gives -15.
        if (options_.align == Align::Center) shift = std::floor((box - line.width) / 2.0f);
        if (options_.align == Align::Right) shift = box - line.width;
        line.left = shift;
        const LineMarks& a = marks_[l];
        const LineMarks& b = marks_[l + 1];
        for (size_t i = a.glyphs; i < b.glyphs; ++i)
            out_.glyphs[i].pen.x += shift;
        for (size_t i = a.boxes; i < b.boxes; ++i)
            out_.boxes[i].topLeft.x += shift;
        for (size_t i = a.underlines; i < b.underlines; ++i)
            out_.underlines[i].rect += glm::vec4(shift, 0.0f, shift, 0.0f);
        for (size_t i = a.links; i < b.links; ++i)
            out_.linkAreas[i] += glm::vec4(shift, 0.0f, shift, 0.0f);
    }
    // Stops are kept in text order, so they are shifted by the line they name.
    for (CaretStop& stop : out_.carets)
        if (stop.line >= 0 && stop.line < static_cast<int>(out_.lines.size()))
            stop.x += out_.lines[stop.line].left;
    // Takes back the spacing added after the last line: three 20-pixel lines spaced by 4 leave y_
    // at 72 and a height of 68.
    out_.size = {widest, std::max(0.0f, y_ - options_.lineSpacing)};
}

}  // namespace

TextLayout TextLayout::make(const std::vector<TextRun>& runs, const LayoutOptions& options) {
    return Builder(runs, options).build();
}

int TextLayout::linkAt(glm::vec2 p) const {
    for (size_t i = 0; i < linkAreas.size(); ++i) {
        const glm::vec4& a = linkAreas[i];
        // Right and bottom edges are excluded, so a point on the border of two touching areas hits
        // only one.
        if (p.x >= a.x && p.x < a.z && p.y >= a.y && p.y < a.w) return linkOfArea[i];
    }
    return -1;
}

}  // namespace engine::gui::text
