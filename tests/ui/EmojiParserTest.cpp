/*
 * Follows an emoji from the typed UTF-8 character to its bracketed code and on to the image markup
 * shown for it. Two separate sets decide the outcome: encoding looks in a table of code points,
 * while parsing needs a handler, which exists just for emoji with a picture. The later cases take
 * the same path through a rich text field and a text input, which can have tables of their own.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "UiPackageFixture.h"
#include "engine/gui/RichTextField.h"
#include "engine/gui/TextInput.h"
#include "ui/EmojiParser.h"

namespace city {
namespace {

// What the player typed, the codes it is sent as, and the markup those show as.
struct EmojiCase {
    const char* name;
    std::string typed;
    std::string encoded;
    std::string shown;
};

const std::string kGrin = "\xF0\x9F\x98\x80";  // U+1F600, a picture
const std::string kHeart = "\xE2\x9D\xA4";     // U+2764, in the package, no picture
const std::string kBeam = "\xF0\x9F\x98\x81";  // U+1F601, not in the package
const std::string kA = "\xF0\x9F\x85\xB0";     // U+1F170, the first with a picture
const std::string kImg = "<img src='ui://emoji/1f600'/>";

class Emoji : public UiPackageFixture {
protected:
    // The range covers all of Unicode, so what the parser knows is limited by the package and not
    // by this call.
    Emoji() {
        addPackage("ui/emoji");
        made_.emplace();
        made_->AddEmojiStr(0, 0x10FFFF);
    }
    // Made once the package is loaded, as the singleton is at first use.
    std::optional<EmojiParser> made_;
    EmojiParser& parser() { return *made_; }
};

// The two sets differ here: 2764 and 1f6c6 are in the table but have no handler, so they can be
// encoded but not shown as pictures.
TEST_F(Emoji, PicturesOnlyForTheRangeAndTheTableForAnyCodePoint) {
    EXPECT_EQ(parser().tags(), (std::vector<char32_t>{0x1F170, 0x1F600}));
    EXPECT_TRUE(parser().hasHandler(":1f600"));
    EXPECT_FALSE(parser().hasHandler(":2764"));
    EXPECT_FALSE(parser().hasHandler(":1f6c6"));
    const auto& table = parser().emojies();
    EXPECT_EQ(table.size(), 4u) << "every item named by a code point, not \"smile\"";
    EXPECT_EQ(table.at(0x2764), "ui://emoji/2764");
    EXPECT_EQ(table.at(0x1F6C6), "ui://emoji/1f6c6");
    // A second call for the same range adds nothing; a narrow one only its own.
    EXPECT_EQ(parser().AddEmojiStr(0, 0x10FFFF).size(), 4u);
    EmojiParser other;
    EXPECT_EQ(other.AddEmojiStr(0x1F600, 0x1F600).size(), 1u);
    // The range ends at the largest 32-bit value, where a counter compared with <= would wrap and
    // never finish. The size of 1 is the entry from the call before, since the result is the whole
    // table and not just the additions.
    EXPECT_EQ(other.AddEmojiStr(0xFFFFFFF0u, 0xFFFFFFFFu).size(), 1u);
}

// Each row is checked in both directions. Broken UTF-8 is copied byte for byte and does not stop
// the next emoji from being found. Markup characters are escaped by parse and not by encode, so
// the sent text keeps its plain < and &.
TEST_F(Emoji, DecodeAndEncodeAsOneTable) {
    const std::vector<EmojiCase> cases{
        {"text then a code", "Hi " + kGrin, "Hi [:1f600]", "Hi " + kImg},
        {"text on both sides", "a" + kGrin + "b", "a[:1f600]b", "a" + kImg + "b"},
        {"two codes", kGrin + kA, "[:1f600][:1f170]", kImg + "<img src='ui://emoji/1f170'/>"},
        {"in the table, no picture", kHeart, "[:2764]", "[:2764]"},
        {"unknown code point above U+FFFF", kBeam, kBeam, kBeam},
        {"plain text", "hello", "hello", "hello"},
        {"invalid bytes next to a code", "\xFF" + kGrin + "\xC0", "\xFF[:1f600]\xC0",
         "\xFF" + kImg + "\xC0"},
        {"cut sequence", "x\xF0\x9F\x98", "x\xF0\x9F\x98", "x\xF0\x9F\x98"},
        {"encoded surrogate", "\xED\xA0\xBD" + kGrin, "\xED\xA0\xBD[:1f600]",
         "\xED\xA0\xBD" + kImg},
        {"markup characters", "<" + kGrin + "&", "<[:1f600]&", "&lt;" + kImg + "&amp;"},
    };
    for (const EmojiCase& c : cases) {
        EXPECT_EQ(EmojiParser::encode(c.typed, parser().emojies()), c.encoded) << c.name;
        EXPECT_EQ(parser().parse(c.encoded), c.shown) << c.name;
    }
}

// A code without its closing bracket is plain text, and codes work inside other bracket tags.
TEST_F(Emoji, CodesAreReadInAnyCaseAndUnknownCodesStayAsText) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"[:1F600]", kImg},
        {"[:1f601]", "[:1f601]"},
        {"[:1f600", "[:1f600"},
        {"[b][:1f600][/b]", "<b>" + kImg + "</b>"},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(parser().parse(text), shown) << text;
}

// The whole name must be a hexadecimal code point that can stand alone as a character. d800 is a
// surrogate, 110000 lies just past the last code point 10FFFF, and 1f600x has a trailing letter,
// so all three give an empty string.
TEST_F(Emoji, HexadecimalNamesBecomeCharacters) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"1f600", kGrin}, {"41", "A"}, {"2764", kHeart}, {"d800", ""},
        {"110000", ""},   {"zz", ""},  {"", ""},         {"1f600x", ""},
    };
    for (const auto& [name, character] : cases)
        EXPECT_EQ(EmojiParser::EmojiStrToUtf32(name), character) << name;
}

TEST_F(Emoji, ARichTextFieldShowsCodesAsPicturesWithTheEmojiTable) {
    auto& chat = make<engine::gui::RichTextField>("chat", {0, 0}, {300, 40});
    stage().addChild(chat);
    chat.setText("hi [:1f600] and [:2764]");
    chat.prepareToPaint();
    EXPECT_EQ(chat.imageCount(), 0) << "the shared table knows no emoji codes";
    // The text is not set again: changing the parser is enough for the next prepareToPaint to
    // build the picture. 2764 has no handler, so the count is 1 and not 2.
    chat.setParser(&parser());
    chat.prepareToPaint();
    ASSERT_EQ(chat.imageCount(), 1);
    EXPECT_EQ(chat.imageAt(0)->url(), "ui://emoji/1f600");
}

TEST_F(Emoji, AnInputIsEncodedWithItsOwnTable) {
    auto& input = make<engine::gui::TextInput>("chat", {0, 0}, {200, 30});
    input.setInputText("ok " + kGrin + kHeart);
    EXPECT_EQ(EmojiParser::EncodeToEmojUbb(input), input.text()) << "no table: sent as typed";
    // This table lacks the heart, which therefore stays as typed although the parser's own table
    // knows it.
    input.setEmoji({{0x1F600, "ui://emoji/1f600"}});
    EXPECT_EQ(EmojiParser::EncodeToEmojUbb(input), "ok [:1f600]" + kHeart);
}

}  // namespace
}  // namespace city
