/*
 * Checks the layout of text into glyphs, lines, carets and inline boxes, along with the font chain
 * and the glyph atlas behind it, all without a stage or a renderer. Text goes in as styled runs
 * with options, and the result is read back as byte offsets, pen positions and measures. Fonts and
 * atlas are shared by the process, so tests compare the atlas counter with an earlier reading, and
 * the one that empties the font chain has to restore it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/gui/text/Fonts.h"
#include "engine/gui/text/GlyphAtlas.h"
#include "engine/gui/text/TextLayout.h"

namespace engine::gui::text {
namespace {

// Lays the text out as a single run; tests that mix runs call TextLayout::make themselves.
TextLayout lay(const std::string& text, LayoutOptions options = {}, float size = 16.0f) {
    TextStyle style;
    style.size = size;
    return TextLayout::make({TextRun{text, style}}, options);
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole path is returned.
std::string fileOf(int face) {
    const std::string& path = Fonts::instance().faceFile(face);
    return path.substr(path.rfind('/') + 1);
}

struct ScriptCase {
    const char* name;
    std::string text;
    const char* font;  // the file every glyph comes from
};

class Scripts : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(Scripts, EveryGlyphComesFromAFaceThatHasIt) {
    const auto layout = lay(GetParam().text);
    ASSERT_FALSE(layout.glyphs.empty());
    for (const PlacedGlyph& g : layout.glyphs) {
        // Glyph 0 is the one a font draws for a character it lacks.
        EXPECT_NE(g.key.glyph, 0u) << "a missing glyph at byte " << g.byte;
        EXPECT_EQ(fileOf(g.key.face), GetParam().font) << g.byte;
    }
    EXPECT_GT(layout.size.x, 0.0f);
    EXPECT_GT(layout.size.y, 0.0f);
}

// The names become part of the test names, so they are kept to plain letters. The files expected
// here are those of the default chain.
INSTANTIATE_TEST_SUITE_P(Chain, Scripts,
                         ::testing::Values(ScriptCase{"Latin", "Hello, world", "DejaVuSans.ttf"},
                                           ScriptCase{"Cyrillic", "Привет", "DejaVuSans.ttf"},
                                           ScriptCase{"Arabic", "مرحبا", "DejaVuSans.ttf"},
                                           ScriptCase{"Thai", "สวัสดี", "Loma.ttf"},
                                           ScriptCase{"Chinese", "你好世界", "wqy-microhei.ttc"},
                                           ScriptCase{"Japanese", "こんにちは", "wqy-microhei.ttc"},
                                           ScriptCase{"Korean", "안녕하세요", "wqy-microhei.ttc"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Shaping, ArabicRunsAreLaidOutRightToLeft) {
    // Five letters must give five glyphs. Drawn from the left, they start at bytes 8, 6, 4, 2, 0.
    const std::string word = "مرحبا";  // five letters, two bytes each
    const auto layout = lay(word);
    EXPECT_TRUE(layout.rightToLeft);
    ASSERT_EQ(layout.glyphs.size(), 5u);
    // Drawing order is left to right, so the text's first letter comes last.
    for (size_t i = 0; i + 1 < layout.glyphs.size(); ++i) {
        EXPECT_GT(layout.glyphs[i].byte, layout.glyphs[i + 1].byte);
        EXPECT_LT(layout.glyphs[i].pen.x, layout.glyphs[i + 1].pen.x);
    }
}

TEST(Shaping, AnArabicRunInsideLatinTextTurnsRoundAlone) {
    const std::string text = "ab \xD9\x85\xD8\xB1\xD8\xAD cd";  // "ab مرح cd"
    // The direction is fixed, so the Arabic word cannot turn the whole line round.
    const auto layout = lay(text, LayoutOptions{.direction = Direction::LeftToRight});
    EXPECT_FALSE(layout.rightToLeft);
    std::vector<uint32_t> order;
    for (const PlacedGlyph& g : layout.glyphs)
        order.push_back(g.byte);
    // a b space, then the three letters last to first, then space c d.
    EXPECT_EQ(order, (std::vector<uint32_t>{0, 1, 2, 7, 5, 3, 9, 10, 11}));
}

TEST(Shaping, InvalidBytesAreDrawnAsReplacementsInPlace) {
    // The literal is split because "\xFFb" would be read as one longer hex escape.
    const auto layout =
        lay("a\xFF"
            "b");
    ASSERT_EQ(layout.glyphs.size(), 3u);
    EXPECT_EQ(layout.glyphs[1].byte, 1u);
    EXPECT_NE(layout.glyphs[1].key.glyph, 0u);
    // One caret before each of the three characters, the bad byte included, and one at the end.
    EXPECT_EQ(layout.carets.size(), 4u);
}

struct WrapCase {
    const char* name;
    std::string text;
    LayoutOptions options;
    // The expected number of lines; an empty text still has one.
    size_t lines;
};

class Wrapping : public ::testing::TestWithParam<WrapCase> {};

TEST_P(Wrapping, BreaksWhereTheTextAllows) {
    const auto& c = GetParam();
    const auto layout = lay(c.text, c.options);
    EXPECT_EQ(layout.lines.size(), c.lines);
    // Without wrapping a line may be wider than the box, so the width is checked for wrapped text
    // alone.
    if (c.options.wrap && !c.options.singleLine) {
        for (const Line& line : layout.lines)
            EXPECT_LE(line.width, c.options.width) << "a line overflows";
    }
}

// In the ideograph case the eight characters fill four lines of two: at size 16 two take 32 of the
// 40 pixels and a third would need 48. The twenty letters without a space are cut into five lines,
// and the double line break gives an empty line of its own.
INSTANTIATE_TEST_SUITE_P(
    Table, Wrapping,
    ::testing::Values(
        WrapCase{"NoWrap", "aaa bbb ccc ddd", {.width = 60}, 1},
        WrapCase{"AtSpaces", "aaa bbb ccc ddd", {.width = 80, .wrap = true}, 2},
        WrapCase{"Ideographs", "你好世界你好世界", {.width = 40, .wrap = true}, 4},
        WrapCase{"LongWordBreaksAnyway", "aaaaaaaaaaaaaaaaaaaa", {.width = 40, .wrap = true}, 5},
        WrapCase{"NewLines", "a\nb\n\nc", {}, 4},
        WrapCase{"SingleLineJoins", "a\nb\nc", {.width = 10, .wrap = true, .singleLine = true}, 1},
        WrapCase{"Empty", "", {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Wrapping, SpacesAtABreakHangOffTheLine) {
    const auto layout = lay("aaa     bbb", {.width = 40, .wrap = true, .align = Align::Right});
    ASSERT_EQ(layout.lines.size(), 2u);
    // Right aligned: the first line's "aaa" ends at the edge, not its spaces.
    float right = 0.0f;
    // Byte 2 is the last "a" of the first line; its pen must lie within 12 pixels of the right
    // edge.
    for (const PlacedGlyph& g : layout.glyphs)
        if (g.byte == 2) right = g.pen.x;
    EXPECT_GT(right, 40.0f - 12.0f);
    // The width leaves the hanging spaces out, otherwise the letters would be pushed away from the
    // edge.
    EXPECT_NEAR(layout.lines[0].left + layout.lines[0].width, 40.0f, 0.01f);
}

TEST(Alignment, LinesShiftInsideTheBox) {
    for (Align align : {Align::Left, Align::Center, Align::Right}) {
        const auto layout = lay("Wide text", {.width = 200, .align = align});
        const float w = layout.lines[0].width;
        const float expected = align == Align::Left     ? 0.0f
                               : align == Align::Center ? std::floor((200 - w) / 2)
                                                        : 200 - w;
        EXPECT_FLOAT_EQ(layout.lines[0].left, expected);
        EXPECT_NEAR(layout.glyphs.front().pen.x, expected, 2.0f);
    }
}

TEST(Carets, OneStopPerCharacterAndOneAtTheEnd) {
    const std::string text = "ab\xE4\xBD\xA0";
    const auto layout = lay(text);
    // Two letters and one character of three bytes: the carets stand at bytes 0, 1, 2 and 5, with
    // none inside the character.
    ASSERT_EQ(layout.carets.size(), 4u);
    EXPECT_EQ(layout.carets[2].byte, 2u);
    EXPECT_EQ(layout.carets[3].byte, text.size());
    for (size_t i = 0; i + 1 < layout.carets.size(); ++i)
        EXPECT_LT(layout.carets[i].x, layout.carets[i + 1].x);
    EXPECT_NEAR(layout.carets.back().x, layout.size.x, 0.01f);

    // In right-to-left text the caret moves leftwards.
    const auto rtl = lay("\xD9\x85\xD8\xB1");
    ASSERT_EQ(rtl.carets.size(), 3u);
    EXPECT_GT(rtl.carets[0].x, rtl.carets[1].x);
    // The end of right-to-left text is its left edge.
    EXPECT_NEAR(rtl.carets[2].x, 0.0f, 0.01f);
}

TEST(Boxes, InlineBoxesStandOnTheBaselineAndPushTheText) {
    TextRun before{"a", TextStyle{}}, box, after{"b", TextStyle{}};
    // Turns the empty run into a box of 30 x 40 that takes its place between the two letters.
    box.box = 0;
    box.boxSize = {30, 40};
    const auto layout = TextLayout::make({before, box, after}, {});
    ASSERT_EQ(layout.boxes.size(), 1u);
    const PlacedBox& b = layout.boxes[0];
    EXPECT_NEAR(b.topLeft.y + b.size.y, layout.lines[0].baseline, 0.01f);
    // The box is taller than the text, so the line has to grow to hold it.
    EXPECT_GE(layout.lines[0].height, 40.0f);
    EXPECT_GE(layout.glyphs.back().pen.x, b.topLeft.x + 30.0f - 0.01f);
}

TEST(Atlas, AGlyphIsRasterisedOnce) {
    GlyphAtlas& atlas = GlyphAtlas::instance();
    const auto layout = lay("Atlas once", {}, 23.0f);
    // The first pass fills the atlas, so the second one can be measured against the counter.
    for (const PlacedGlyph& g : layout.glyphs)
        atlas.glyph(g.key);
    const uint64_t after = atlas.rasterised();
    for (const PlacedGlyph& g : layout.glyphs)
        EXPECT_GT(atlas.glyph(g.key).width + (g.byte == 5 ? 1 : 0), 0);  // byte 5 is a space
    EXPECT_EQ(atlas.rasterised(), after);
}

TEST(Atlas, ItStaysWithinItsPagesAndDrawsTheSameGlyphAfterARefill) {
    GlyphAtlas& atlas = GlyphAtlas::instance();
    const GlyphKey first = lay("\xE5\x9B\xBD", {}, 200.0f).glyphs.at(0).key;
    // Kept by value, because the pages are emptied before it is compared.
    const GlyphBitmap before = atlas.glyph(first);
    // Large ideographs at many sizes fill page after page.
    for (int size = 150; size < 500; size += 5)
        for (const PlacedGlyph& g : lay("\xE5\x9B\xBD\xE5\xAE\xB6", {}, float(size)).glyphs) {
            // Seventy sizes from 150 to 495 with two characters each ask for 140 large glyphs.
            // Size 200 comes round again among them, so it is the later sizes that must push the
            // first glyph out.
            atlas.glyph(g.key);
            EXPECT_LE(atlas.pageCount(), GlyphAtlas::kMaxPages);
        }
    const uint64_t drawn = atlas.rasterised();
    const GlyphBitmap after = atlas.glyph(first);
    // One more raster shows that the glyph was gone and had to be drawn anew.
    EXPECT_EQ(atlas.rasterised(), drawn + 1) << "the pages were not emptied";
    EXPECT_EQ(after.width, before.width);
    EXPECT_EQ(after.height, before.height);
    EXPECT_EQ(after.top, before.top);
}

TEST(Chain, AnEmptyChainLaysOutNothingAndAFileThatIsNoFontIsRefused) {
    Fonts& fonts = Fonts::instance();
    // A C++ source file is a real file but no font, so add() has to report failure.
    EXPECT_FALSE(fonts.add(CITY_FIXTURES "/LayoutTest.cpp"));
    // The return value is the number of faces in the chain.
    EXPECT_EQ(fonts.setChain({}), 0);
    const auto layout = lay("nothing to draw");
    EXPECT_TRUE(layout.glyphs.empty());
    // Puts the usual three faces back, as later tests in the same process need them.
    EXPECT_EQ(fonts.setChain(Fonts::defaultFiles()), 3);
    EXPECT_FALSE(lay("back").glyphs.empty());
}

}  // namespace
}  // namespace engine::gui::text
