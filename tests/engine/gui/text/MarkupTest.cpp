/*
 * Checks the path text takes from raw bytes to styled runs. Utf8::decode must cut a string into
 * units that cover it without loss, UbbParser must turn bracket tags into angle-bracket markup
 * while escaping plain text, and RichMarkup must turn that markup into runs, with pictures and
 * link targets kept in lists that runs refer to by index. Broken input gets many of the rows,
 * because it has to come out as visible text or copied bytes instead of failing. Tables drive one
 * parameterized test each; the single tests cover handlers, nesting limits, images, emoji, colours
 * and escaping.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/text/RichMarkup.h"
#include "engine/gui/text/UbbParser.h"
#include "engine/gui/text/Utf8.h"

namespace engine::gui::text {
namespace {

// The name becomes the suffix of the generated test name, so within a table it must be unique and
// hold only letters, digits or underscores. The units are what decode must return, in order.
struct UnitCase {
    const char* name;
    std::string text;
    std::vector<CodeUnit> units;  // code point, offset, length, valid
};

class Utf8Units : public ::testing::TestWithParam<UnitCase> {};

TEST_P(Utf8Units, WalkCodePointsAndKeepBadBytesAsThemselves) {
    const auto& c = GetParam();
    const auto units = Utf8::decode(c.text);
    // This has to be an ASSERT: the loop indexes both lists with the same i, so a differing count
    // must end the test first.
    ASSERT_EQ(units.size(), c.units.size());
    std::string rebuilt;
    for (size_t i = 0; i < units.size(); ++i) {
        EXPECT_EQ(units[i].codePoint, c.units[i].codePoint) << i;
        EXPECT_EQ(units[i].offset, c.units[i].offset) << i;
        EXPECT_EQ(units[i].length, c.units[i].length) << i;
        EXPECT_EQ(units[i].valid, c.units[i].valid) << i;
        // Joining the slices proves that the units leave no gap and never overlap, whatever the
        // bytes were.
        rebuilt += c.text.substr(units[i].offset, units[i].length);
    }
    EXPECT_EQ(rebuilt, c.text);
}

// A sequence that fails to decode yields one invalid unit per byte, with the byte value as its
// code point. C0 AF therefore gives 0xC0 and 0xAF, and the two bytes of a cut E4 BD A0 give two
// units instead of one. Decoding picks up again at the next good byte, as the final 'a' after F4
// 90 80 80 shows. That 'a' is a separate literal because it is also a hex digit, and \x80a would
// be read as a single escape.
INSTANTIATE_TEST_SUITE_P(
    Table, Utf8Units,
    ::testing::Values(
        UnitCase{"Ascii", "Hi", {{'H', 0, 1, true}, {'i', 1, 1, true}}},
        UnitCase{"TwoThreeFour",
                 "\xC3\xA9\xE4\xBD\xA0\xF0\x9F\x98\x80",
                 {{0xE9, 0, 2, true}, {0x4F60, 2, 3, true}, {0x1F600, 5, 4, true}}},
        UnitCase{"Overlong", "\xC0\xAF", {{0xC0, 0, 1, false}, {0xAF, 1, 1, false}}},
        UnitCase{"Surrogate",
                 "\xED\xA0\x80",
                 {{0xED, 0, 1, false}, {0xA0, 1, 1, false}, {0x80, 2, 1, false}}},
        UnitCase{"PastTheLastPlane",
                 "\xF4\x90\x80\x80"
                 "a",
                 {{0xF4, 0, 1, false},
                  {0x90, 1, 1, false},
                  {0x80, 2, 1, false},
                  {0x80, 3, 1, false},
                  {'a', 4, 1, true}}},
        UnitCase{
            "CutShort", "a\xE4\xBD", {{'a', 0, 1, true}, {0xE4, 1, 1, false}, {0xBD, 2, 1, false}}},
        UnitCase{"StrayContinuation", "\x80z", {{0x80, 0, 1, false}, {'z', 1, 1, true}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Returns an empty string when times is zero or negative.
std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

struct UbbCase {
    const char* name;
    std::string ubb;
    std::string markup;
};

class UbbTable : public ::testing::TestWithParam<UbbCase> {};

TEST_P(UbbTable, TurnsBracketTagsIntoRichMarkup) {
    // A new parser for each row holds just the built-in handlers, so no row depends on another.
    UbbParser parser;
    EXPECT_EQ(parser.parse(GetParam().ubb), GetParam().markup);
}

// Opening and closing tags are translated one by one without being paired: "[[b]x" keeps its first
// bracket as text and leaves <b> open, and an overlong colour stays as written while its [/color]
// still becomes </font>. Text and attribute values are escaped on the way, so a quote inside a
// colour cannot end the attribute it is put into. Unknown tags and brackets that never close are
// copied through as text.
INSTANTIATE_TEST_SUITE_P(
    Table, UbbTable,
    ::testing::Values(
        UbbCase{"Plain", "just text", "just text"},
        UbbCase{"BoldItalicUnderline", "[b]a[/b][i]b[/i][u]c[/u]", "<b>a</b><i>b</i><u>c</u>"},
        UbbCase{"UpperCaseTags", "[B]a[/B]", "<b>a</b>"},
        UbbCase{"Colour", "[color=#ff0000]red[/color]", "<font color='#ff0000'>red</font>"},
        UbbCase{"Size", "[size=30]big[/size]", "<font size='30'>big</font>"},
        UbbCase{"Image", "[img]ui://emoji/1f600[/img]", "<img src='ui://emoji/1f600'/>"},
        UbbCase{"LinkWithTarget", "[url=http://a.b/c]go[/url]", "<a href='http://a.b/c'>go</a>"},
        UbbCase{"BareLink", "[url]http://x[/url]", "<a href='http://x'>http://x</a>"},
        UbbCase{"Nested", "[b][i][color=#00ff00]x[/color][/i][/b]",
                "<b><i><font color='#00ff00'>x</font></i></b>"},
        UbbCase{"UnknownTagStays", "[foo]x[/foo]", "[foo]x[/foo]"},
        UbbCase{"UnclosedBracket", "a[b", "a[b"}, UbbCase{"EmptyBrackets", "[]x", "[]x"},
        UbbCase{"BracketInsideBracket", "[[b]x", "[<b>x"},
        UbbCase{"UnclosedImageIsText", "[img]ui://p/i", "[img]ui://p/i"},
        UbbCase{"EmptyImageShowsNothing", "[img][/img]x", "x"},
        UbbCase{"OverlongLinkShowsAsWritten", "[url]" + repeat("\"", 200) + "[/url]",
                "[url]" + repeat("&quot;", 200) + "[/url]"},
        UbbCase{"OverlongColourShowsAsWritten", "[color=" + repeat("<", 200) + "]x[/color]",
                "[color=" + repeat("&lt;", 200) + "]x</font>"},
        UbbCase{"AttributeQuotesEscaped", "[color='><x]t[/color]",
                "<font color='&apos;&gt;&lt;x'>t</font>"},
        UbbCase{"AngleBracketsAreText", "a<b>&c", "a&lt;b&gt;&amp;c"},
        UbbCase{"InvalidBytesCopied", "\xFF[b]\xC0[/b]", "\xFF<b>\xC0</b>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Handlers are looked up by tag name, and what they return goes into the output as markup, without
// escaping. Setting a name that already exists replaces its handler, and removing a built-in one
// turns its tags back into plain text.
TEST(UbbHandlers, TheTableCanBeExtendedReplacedAndShrunk) {
    UbbParser parser;
    std::vector<std::string> seen;
    parser.setHandler(":1f600",
                      [&](UbbParser&, const std::string& tag, bool end, const std::string& attr) {
                          // Records the call as tag, a slash for a closing tag, then "=" and the
                          // attribute. An opening tag without an attribute is thus stored as
                          // ":1f600=".
                          seen.push_back(tag + (end ? "/" : "") + "=" + attr);
                          return std::string("<img src='ui://emoji/1f600'/>");
                      });
    EXPECT_EQ(parser.parse("hi [:1f600]"), "hi <img src='ui://emoji/1f600'/>");
    EXPECT_EQ(seen, std::vector<std::string>{":1f600="});
    // A code without a handler stays as written.
    EXPECT_EQ(parser.parse("[:1f601]"), "[:1f601]");

    parser.setHandler("b", [](UbbParser&, const std::string&, bool end, const std::string&) {
        return std::string(end ? "</u>" : "<u>");
    });
    EXPECT_EQ(parser.parse("[b]x[/b]"), "<u>x</u>");
    EXPECT_TRUE(parser.removeHandler("b"));
    EXPECT_FALSE(parser.hasHandler("b"));
    EXPECT_EQ(parser.parse("[b]x[/b]"), "[b]x[/b]");
}

// Each handler call starts a nested parse on the same parser, so the parser itself has to count
// the depth. The parse beyond the limit returns its text untouched, and every handler passes that
// "[again]" back up, which is why the result equals the input after exactly kMaxNesting calls.
TEST(UbbHandlers, HandlersThatParseAgainStopAtTheNestingLimit) {
    UbbParser parser;
    int calls = 0;
    // Every [again] parses a text holding another [again]: without a limit it never ends.
    parser.setHandler("again", [&](UbbParser& p, const std::string&, bool, const std::string&) {
        ++calls;
        return p.parse("[again]");
    });
    EXPECT_EQ(parser.parse("[again]"), "[again]");
    EXPECT_EQ(calls, UbbParser::kMaxNesting);
}

// A flat copy of the run fields the table compares. The defaults describe an unstyled run, so a
// row names fields only up to the last one that differs. For box and link, -1 means none; other
// values are indexes into the content's images and links.
struct RunView {
    std::string text;
    bool bold = false, italic = false, underline = false;
    float size = 16.0f;
    int box = -1;
    int link = -1;
};

std::vector<RunView> view(const RichContent& content) {
    std::vector<RunView> out;
    for (const TextRun& r : content.runs)
        out.push_back({r.text, r.style.bold, r.style.italic, r.style.underline, r.style.size, r.box,
                       r.style.link});
    return out;
}

struct RichCase {
    const char* name;
    std::string markup;
    std::vector<RunView> runs;
};

class RichTable : public ::testing::TestWithParam<RichCase> {};

// Parsing starts from a default TextStyle, so the expected defaults in RunView, such as size 16,
// must match the defaults of that type.
TEST_P(RichTable, ReadsStyledRunsAndShowsMalformedMarkupAsText) {
    const auto runs = view(RichMarkup::parse(GetParam().markup, TextStyle{}));
    const auto& want = GetParam().runs;
    ASSERT_EQ(runs.size(), want.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].text, want[i].text) << i;
        EXPECT_EQ(runs[i].bold, want[i].bold) << i;
        EXPECT_EQ(runs[i].italic, want[i].italic) << i;
        EXPECT_EQ(runs[i].underline, want[i].underline) << i;
        EXPECT_EQ(runs[i].size, want[i].size) << i;
        EXPECT_EQ(runs[i].box, want[i].box) << i;
        EXPECT_EQ(runs[i].link, want[i].link) << i;
    }
}

// A picture is a run of its own with empty text and a box index, so "a<img .../>b" gives three
// runs, while <br/> only adds a newline to the current one. Sizes are clamped, here from 9999 to
// 512, and links come out underlined. A closing tag goes back to its nearest matching opener and
// ends whatever was opened inside it: in "<b><i>x</b>y" the y is neither bold nor italic. Entities
// that name no valid character, such as the surrogate &#xD800;, stay as written.
INSTANTIATE_TEST_SUITE_P(
    Table, RichTable,
    ::testing::Values(
        RichCase{"Plain", "abc", {{"abc"}}},
        RichCase{"Bold", "a<b>b</b>c", {{"a"}, {"b", true}, {"c"}}},
        RichCase{"NestedStyles", "<b>x<i>y</i></b>", {{"x", true}, {"y", true, true}}},
        RichCase{"FontSize", "<font size='30'>big</font>", {{"big", false, false, false, 30}}},
        RichCase{"SizeClamped", "<font size=9999>x</font>", {{"x", false, false, false, 512}}},
        RichCase{"Link", "<a href='h'>go</a>", {{"go", false, false, true, 16, -1, 0}}},
        RichCase{
            "Image", "a<img src='ui://p/i'/>b", {{"a"}, {"", false, false, false, 16, 0}, {"b"}}},
        RichCase{"LineBreak", "a<br/>b", {{"a\nb"}}},
        RichCase{"Entities",
                 "&lt;b&gt; &amp; &#65;&#x42; &bogus; &#xD800;",
                 {{"<b> & AB &bogus; &#xD800;"}}},
        RichCase{"UnclosedTagRunsToTheEnd", "<b>x", {{"x", true}}},
        RichCase{"StrayClosingTagClosesNothing", "</b>x</font>", {{"x"}}},
        RichCase{"StrayClosingTagOfAnUnknownKindIsText", "</blink>x", {{"</blink>x"}}},
        RichCase{"UnknownTagIsText", "<blink>x</blink>", {{"<blink>x</blink>"}}},
        RichCase{"CutTagIsText", "a<b", {{"a<b"}}},
        RichCase{"AngleInsideTag", "<<b>x", {{"<"}, {"x", true}}},
        RichCase{"ImageWithoutSource", "<img/>", {{"<img/>"}}},
        RichCase{"ClosingAnOuterTagClosesInnerOnes", "<b><i>x</b>y", {{"x", true, true}, {"y"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The <b> tags use up the whole depth, so the five <u> tags have no effect and neither do their
// closers. Dropped tags do not split a run either, which is why x and y arrive together as "xy".
// The </b> that follows closes one real level and starts a new run, although the text after it is
// still bold.
TEST(RichMarkupDepth, TagsPastTheDepthLimitAreDroppedWithTheirClosingTags) {
    std::string deep;
    const int extra = 5;
    for (int i = 0; i < RichMarkup::kMaxDepth; ++i)
        deep += "<b>";
    for (int i = 0; i < extra; ++i)
        deep += "<u>";
    deep += "x";
    for (int i = 0; i < extra; ++i)
        deep += "</u>";
    deep += "y</b>z";
    const auto content = RichMarkup::parse(deep, TextStyle{});
    ASSERT_EQ(content.runs.size(), 2u);
    EXPECT_EQ(content.runs[0].text, "xy");
    EXPECT_TRUE(content.runs[0].style.bold);
    EXPECT_FALSE(content.runs[0].style.underline) << "past the limit";
    EXPECT_EQ(content.runs[1].text, "z");
    EXPECT_TRUE(content.runs[1].style.bold) << "31 <b> are still open";
}

// The input is deep enough to exhaust the call stack of a parser that recursed once per tag. The
// "!" must be plain again, so the closers of dropped tags must not leave any accepted <i> open.
TEST(RichMarkupDepth, AHundredThousandOpenTagsEndWithoutRecursing) {
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<i>";
    deep += "end";
    for (int i = 0; i < 100000; ++i)
        deep += "</i>";
    deep += "!";
    const auto content = RichMarkup::parse(deep, TextStyle{});
    ASSERT_EQ(content.runs.size(), 2u);
    EXPECT_EQ(content.runs[0].text, "end");
    EXPECT_TRUE(content.runs[0].style.italic);
    EXPECT_EQ(content.runs[1].text, "!");
    EXPECT_FALSE(content.runs[1].style.italic);
}

// A single given side is used for both, so width=8 alone gives 8 by 8, and with neither side the
// image is marked as not sized. In the short colour form each digit counts twice: #0f0 equals
// #00ff00, with full alpha.
TEST(RichMarkupImages, SizesLinksAndColoursAreRead) {
    const auto content = RichMarkup::parse(
        "<img src='a' width='20' height='10'/><img src='b' width=8/><img src='c'/>"
        "<a href='one'>1</a><a href='two'>2</a><font color='#0f0'>g</font>",
        TextStyle{});
    ASSERT_EQ(content.images.size(), 3u);
    EXPECT_EQ(content.images[0].size, glm::vec2(20, 10));
    EXPECT_TRUE(content.images[0].sized);
    EXPECT_EQ(content.images[1].size, glm::vec2(8, 8));
    EXPECT_FALSE(content.images[2].sized);
    EXPECT_EQ(content.links, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(content.runs.back().style.color, glm::vec4(0, 1, 0, 1));
}

// Only 1F600 is in the table. The 1F601 after it and the stray FF byte are copied into one
// ordinary run, and parse and plain must agree on this.
TEST(RichMarkupEmoji, TableCodePointsBecomePicturesAndTheRestIsCopied) {
    const EmojiTable table{{0x1F600, "ui://emoji/1f600"}};
    const std::string text = "Hi \xF0\x9F\x98\x80\xF0\x9F\x98\x81\xFF!";
    for (bool markup : {true, false}) {
        const auto content = markup ? RichMarkup::parse(text, TextStyle{}, &table)
                                    : RichMarkup::plain(text, TextStyle{}, &table);
        ASSERT_EQ(content.runs.size(), 3u) << markup;
        EXPECT_EQ(content.runs[0].text, "Hi ");
        EXPECT_EQ(content.runs[1].box, 0);
        EXPECT_EQ(content.images.at(0).url, "ui://emoji/1f600");
        EXPECT_EQ(content.runs[2].text, "\xF0\x9F\x98\x81\xFF!");
    }
}

TEST(RichMarkupColour, ReadsThreeSixAndEightDigitsOnly) {
    // Starts with every component at 0.5, so the comparison below also proves that a colour
    // without alpha digits sets alpha to 1.
    glm::vec4 c(0.5f);
    EXPECT_TRUE(RichMarkup::parseColor("#f00", c));
    EXPECT_EQ(c, glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(RichMarkup::parseColor("#00ff0080", c));
    EXPECT_NEAR(c.a, 128 / 255.0f, 1e-6);
    for (const char* bad : {"", "f00", "#ff", "#gg0000", "#12345"}) {
        // A refused colour must leave the caller's value as it was, so callers can pass in their
        // fallback.
        glm::vec4 keep(0.25f);
        EXPECT_FALSE(RichMarkup::parseColor(bad, keep)) << bad;
        EXPECT_EQ(keep, glm::vec4(0.25f));
    }
}

// The "&amp;" already in the text is the telling part: its ampersand must itself be escaped, or
// reading back would shorten it to "&".
TEST(RichMarkupEscape, EscapedTextReadsBackUnchanged) {
    const std::string text = "<b>&amp; [x] 'q' \"d\" \xFF\xC0 <img src=x/>";
    const auto content = RichMarkup::parse(UbbParser::escape(text), TextStyle{});
    ASSERT_EQ(content.runs.size(), 1u);
    EXPECT_EQ(content.runs[0].text, text);
}

}  // namespace
}  // namespace engine::gui::text
