/*
 * Draws text fields, rich text, labels and buttons through a full frame and judges them by the
 * pixels read back, by the laid-out glyphs and by raster counters. The tests that look at the
 * picture change a field, call frame() to step the runtime and render, and then measure the drawn
 * area with ink(). Layout, automatic size and link lookups are also read straight after a setter,
 * with no frame between. The stage, the package registry and the glyph atlas outlive single steps
 * of a test, so counters are compared with an earlier reading and a loaded bundle is taken down at
 * the end of its test.
 */
#include "PackageFixture.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "engine/gui/Button.h"
#include "engine/gui/Label.h"
#include "engine/gui/RichTextField.h"
#include "engine/gui/StagePainter.h"
#include "engine/gui/TextField.h"
#include "engine/gui/TextInput.h"
#include "engine/gui/text/GlyphAtlas.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTarget.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"

namespace engine::gui {
namespace {

// The bounds start inverted so that the first counted pixel sets all four of them. With no ink at
// all, width() is -1 - 1048576 + 1 = -1048576, so a check on the size also fails for an empty
// picture.
struct Ink {
    int count = 0;
    int x0 = 1 << 20, y0 = 1 << 20, x1 = -1, y1 = -1;  // inclusive bounds
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

// A 320 x 160 screen cleared grey by a camera, with the stage drawn over it.
class TextScreenshot : public PackageFixture {
protected:
    // The literal coordinates in the tests rely on this screen size, and background() relies on
    // the grey it is cleared to.
    TextScreenshot() { greyScreen(320, 160); }

    // A frame of the player loop, then the picture.
    void frame() {
        runtime_.step();
        render_->renderFrame();
    }

    // The match is exact, so a pixel one level off the clear colour, such as the faint edge of a
    // smoothed glyph, already counts as ink.
    bool background(int x, int y) {
        const auto p = render_->screen().pixel(x, y);
        return p[0] == 51 && p[1] == 51 && p[2] == 51;
    }
    // Pixels that are not the background inside [x0, x1) x [y0, y1).
    Ink ink(int x0, int y0, int x1, int y1) {
        // The arguments are half open but the result is inclusive: a fully covered [0, 10) gives
        // x1 = 9 and width() = 10.
        Ink out;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (!background(x, y)) {
                    ++out.count;
                    out.x0 = std::min(out.x0, x), out.x1 = std::max(out.x1, x);
                    out.y0 = std::min(out.y0, y), out.y1 = std::max(out.y1, y);
                }
        return out;
    }
    // Takes the element's own position and size as screen pixels, which holds for an unscaled
    // element placed directly on the stage. Fractions are cut off, not rounded.
    Ink ink(const Element& e) {
        const glm::vec2 p = e.position(), s = e.size();
        return ink(int(p.x), int(p.y), int(p.x + s.x), int(p.y + s.y));
    }
    // T lets a test ask for a derived field such as RichTextField with the same set-up. White text
    // stands out from the grey on all three channels.
    template <class T = TextField>
    T& field(const std::string& text, glm::vec2 pos, glm::vec2 size, float fontSize = 20.0f) {
        auto& f = make<T>(text, pos, size);
        f.setText(text);
        f.setFontSize(fontSize);
        f.setColor({1, 1, 1, 1});
        stage().addChild(f);
        return f;
    }
};

// The name labels a failure, since the text itself may not be readable in a log.
struct ScriptBox {
    const char* name;
    std::string text;
};

TEST_F(TextScreenshot, LatinArabicAndCjkTextIsDrawnInsideEachBox) {
    const std::vector<ScriptBox> boxes = {{"latin", "Hello"},       {"arabic", "مرحبا بالعالم"},
                                          {"chinese", "你好世界"},  {"japanese", "こんにちは"},
                                          {"korean", "안녕하세요"}, {"thai", "สวัสดี"},
                                          {"cyrillic", "Привет"}};
    std::vector<TextField*> fields;
    // Two columns 160 apart and rows 36 apart: field 5 stands at (164, 76) and field 6 at (4,
    // 112), ending at y 142. With boxes of 150 x 30 this leaves 10 empty pixels between columns
    // and 6 between rows, so no box shares a pixel with another.
    for (size_t i = 0; i < boxes.size(); ++i)
        fields.push_back(
            &field(boxes[i].text, {4.0f + 160.0f * (i % 2), 4.0f + 36.0f * (i / 2)}, {150, 30}));
    frame();
    int inside = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
        const Ink drawn = ink(*fields[i]);
        // Low floors, not exact counts, so the test asks for real letters without fixing the
        // shapes of a font.
        EXPECT_GT(drawn.count, 40) << boxes[i].name;
        EXPECT_GT(drawn.height(), 8) << boxes[i].name;
        // As the boxes are disjoint, this sum counts no pixel twice and can be compared with the
        // ink of the whole screen.
        inside += drawn.count;
    }
    // Nothing is drawn outside the boxes.
    EXPECT_EQ(ink(0, 0, 320, 160).count, inside);
}

TEST_F(TextScreenshot, ArabicIsDrawnRightToLeft) {
    // Alef (a tall stroke), spaces, beh (a wide bowl): read right to left, the
    // alef stands on the right.
    auto& f = field("\xD8\xA7          \xD8\xA8", {4, 4}, {300, 40}, 32.0f);
    frame();
    // No direction was set on the field, so it has to come from the Arabic text itself.
    ASSERT_TRUE(f.layout().rightToLeft);
    // Split the ink into the columns of the two letters.
    std::vector<int> columns;
    // Probes one pixel column at a time over the field's width, from 4 up to 303, and keeps the
    // columns that hold ink in rising order.
    for (int x = 4; x < 304; ++x)
        if (ink(x, 4, x + 1, 44).count > 0) columns.push_back(x);
    ASSERT_FALSE(columns.empty());
    // Finds the first jump of more than 20 pixels between neighbouring inked columns, which the
    // ten spaces make. The iterator points at the last column of the left letter, and the next
    // entry is the first column of the right one.
    const auto gap =
        std::adjacent_find(columns.begin(), columns.end(), [](int a, int b) { return b - a > 20; });
    // Must stop the test here, because the lines below read the element after gap.
    ASSERT_NE(gap, columns.end()) << "the two letters are not apart";
    // The + 1 turns the inclusive last column into the exclusive end that ink() takes.
    const Ink left = ink(columns.front(), 4, *gap + 1, 44);
    const Ink right = ink(*(gap + 1), 4, columns.back() + 1, 44);
    EXPECT_GT(right.height(), 2 * right.width()) << "the right letter is not the alef";
    EXPECT_GT(left.width(), 2 * right.width()) << "the left letter is not the beh";
}

TEST_F(TextScreenshot, TextIsRasterisedOnceAndAgainOnlyWhenItChanges) {
    auto& f = field("Cached", {0, 0}, {120, 30});
    frame();
    // The atlas is shared by the whole process and may already hold glyphs from other tests, so
    // its counter is taken as a baseline. The field's own count can be checked against exact
    // numbers.
    const uint64_t glyphs = text::GlyphAtlas::instance().rasterised();
    for (int i = 0; i < 3; ++i)
        frame();
    // Four frames have been drawn by now, yet the field was rasterised in the first one alone.
    EXPECT_EQ(f.rasterCount(), 1);
    EXPECT_EQ(text::GlyphAtlas::instance().rasterised(), glyphs);
    const int before = ink(f).count;
    f.setText("Cached!");
    frame();
    EXPECT_EQ(f.rasterCount(), 2);
    EXPECT_GT(ink(f).count, before);
    // A new colour costs a raster just as new text does, which takes the count to 3. Red over grey
    // can only lower the green channel from 51, so any higher value would be left over from the
    // white text.
    f.setColor({1, 0, 0, 1});
    frame();
    EXPECT_EQ(f.rasterCount(), 3);
    // The drawn colour is red now: no pixel is brighter in green than grey.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            EXPECT_LE(render_->screen().pixel(x, y)[1], 51) << x << "," << y;
}

TEST_F(TextScreenshot, AlignmentAndARightToLeftStagePlaceTheText) {
    auto& f = field("abc", {0, 0}, {300, 30});
    frame();
    // The text sits at the left end of a field 300 wide; x1 is the last inked column.
    EXPECT_LT(ink(f).x1, 60);
    f.setAlign(text::Align::Right);
    frame();
    EXPECT_GT(ink(f).x0, 240);
    EXPECT_GE(ink(f).x1, 290);
    // The alignment is put back to Left, so the move to the right that follows can come only from
    // the stage's direction.
    f.setAlign(text::Align::Left);
    stage().setRightToLeft(true);
    frame();
    EXPECT_GT(ink(f).x0, 240) << "a right-to-left stage starts text from the right";
    // Undone before the next checks, so that centring is tested on a left-to-right stage.
    stage().setRightToLeft(false);
    f.setAlign(text::Align::Center);
    f.setVerticalAlign(text::VerticalAlign::Bottom);
    // Twice the old height gives the bottom alignment room to show: the ink has to start below the
    // middle at 30.
    f.setSize({300, 60});
    frame();
    const Ink centred = ink(f);
    // The middle of the ink is compared with the middle of the box, 300 / 2. The slack of 4 allows
    // for the blank margins of the outer letters.
    EXPECT_NEAR((centred.x0 + centred.x1) / 2.0, 150.0, 4.0);
    EXPECT_GT(centred.y0, 30);
}

TEST_F(TextScreenshot, AutoSizeFitsTheFieldToItsText) {
    // Starts empty and with no size, so whatever size is read later comes from the text.
    auto& both = field("", {0, 0}, {0, 0});
    both.setAutoSize(TextField::AutoSize::Both);
    both.setText("Sized");
    EXPECT_GT(both.size().x, 30.0f);
    // The size is the text's extent rounded up to whole pixels: an extent of 41.2 would give 42.
    // It is current right after setText, with no frame needed.
    EXPECT_EQ(both.size(), glm::ceil(both.textSize()));
    const float one = both.size().x;
    both.setText("Sized twice");
    EXPECT_GT(both.size().x, one);

    auto& tall = field("word word word word", {0, 40}, {60, 10});
    // Here the width of 60 is kept and wraps the words, and only the height of 10 is replaced by
    // that of the wrapped lines.
    tall.setAutoSize(TextField::AutoSize::Height);
    EXPECT_EQ(tall.size().x, 60.0f);
    EXPECT_GT(tall.layout().lines.size(), 1u);
    EXPECT_EQ(tall.size().y, std::ceil(tall.textSize().y));
    // The same text needed several lines at this width, so a single line shows that the setting
    // wins over wrapping.
    tall.setSingleLine(true);
    EXPECT_EQ(tall.layout().lines.size(), 1u);
}

TEST_F(TextScreenshot, ATextFieldDrawsAsTheRootOfAPaintedTree) {
    // World panels paint their content tree this way.
    auto& f = make<TextField>("root", {0, 0}, {64, 32});
    f.setText("Panel");
    auto image = RenderTarget::create(64, 32, 0);
    // The field has not been added to the stage, so the painter has to draw the root itself and
    // not just the children of a root.
    stage().painter().paintTree(f, *image);
    // Adds one for each pixel with any alpha, because the comparison yields 0 or 1.
    int drawn = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            drawn += image->pixel(x, y)[3] > 0;
    EXPECT_GT(drawn, 30);
}

TEST_F(TextScreenshot, AHugeFieldDrawsIntoABoundedTexture) {
    // Drawn at full size this would need 5000 * 100000 = 500 million pixels, so the texture has to
    // be smaller than the field.
    auto& huge = field("big", {0, 0}, {5000, 100000});
    frame();
    ASSERT_TRUE(huge.texture());
    EXPECT_LE(huge.texture()->width(), TextField::kMaxTextureSide);
    // The area has a limit of its own, next to the one on the side.
    EXPECT_LE(huge.texture()->width() * huge.texture()->height(), TextField::kMaxTexturePixels);
    // The text begins in the top left corner, so it must still show on the screen after the cut.
    EXPECT_GT(ink(0, 0, 320, 160).count, 20);
}

TEST_F(TextScreenshot, LabelAndButtonTitlesShowInATextField) {
    addMain();
    auto& panel = Packages::instance().createObject("ui://Main/Panel");
    stage().addChild(panel);
    auto* ok = dynamic_cast<Button*>(static_cast<Group&>(panel).childByName("ok"));
    ASSERT_TRUE(ok);
    ok->icon().setVisible(false);
    auto& plain = make<Label>("plain", {100, 0}, {60, 24});
    stage().addChild(plain);
    frame();
    // The title field is made on demand. Code that reads it has to allow for null until a title is
    // set.
    EXPECT_FALSE(plain.titleField()) << "no title, no field";
    EXPECT_EQ(ink(plain).count, 0);
    plain.setTitle("Title");
    frame();
    ASSERT_TRUE(plain.titleField());
    EXPECT_EQ(plain.titleField()->text(), "Title");
    EXPECT_EQ(plain.titleField()->size(), plain.size());
    EXPECT_GT(ink(plain).count, 20);
    // The field follows the label's size and its title.
    plain.setSize({80, 30});
    // The size and the title are both changed before a single frame, and both must have reached
    // the existing field after it.
    plain.setTitle("Other");
    frame();
    EXPECT_EQ(plain.titleField()->size(), glm::vec2(80, 30));
    EXPECT_EQ(plain.titleField()->text(), "Other");
    ASSERT_TRUE(ok->titleField());
    EXPECT_EQ(ok->titleField()->text(), "OK");
    // The package's title colour and size reach the field.
    EXPECT_EQ(ok->titleField()->color(), glm::vec4(0, 0, 1, 1));
    EXPECT_EQ(ok->titleField()->fontSize(), 12.0f);
    // If the title took touches itself, it would hide the button beneath it from the hit test
    // below.
    EXPECT_FALSE(ok->titleField()->touchable());
    // The button is still what a touch on its title finds.
    EXPECT_EQ(&stage().hitTest(ok->localToStage() * glm::vec3(15, 6, 1)), ok);
}

TEST_F(TextScreenshot, RichTextShowsStylesPicturesAndLinks) {
    addMain();
    auto& rich = field<RichTextField>("", {0, 0}, {300, 40});
    std::vector<std::string> clicked;
    rich.setOnLink([&](const std::string& href) { clicked.push_back(href); });
    rich.setText("[b]Bold[/b] [img]ui://Main/bg[/img] [url=go]link[/url]");
    frame();
    // Stops the test if there is no picture, because imageAt(0) is used next.
    ASSERT_EQ(rich.imageCount(), 1);
    Loader* picture = rich.imageAt(0);
    EXPECT_EQ(picture->url(), "ui://Main/bg");
    // The markup gives no size, so the picture takes one of its own, 8 x 6.
    EXPECT_EQ(picture->size(), glm::vec2(8, 6));
    ASSERT_TRUE(picture->shown());
    // The picture's pixels are the package texture's (its place may fall between pixels).
    const auto texel = Packages::instance().itemAsset("ui://Main/bg").as<Texture>()->pixel(4, 3);
    // Adding a half aims at the centre of texel (4, 3). With the picture at x = 50.3 the sample
    // lies at 54.8 and reads pixel 54, so the colours are compared with a tolerance. The field
    // stands at (0, 0), so the picture's position is also its place on the screen.
    const glm::vec2 at = picture->position() + glm::vec2(4.5f, 3.5f);
    const auto drawn = render_->screen().pixel(int(at.x), int(at.y));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(drawn[c], texel[c], 12) << c;
    EXPECT_FALSE(background(int(at.x), int(at.y)));
    // The link's words answer a click; the bold word does not.
    const auto& layout = rich.layout();
    ASSERT_EQ(layout.linkAreas.size(), 1u);
    // The area holds two opposite corners, x and y for one and z and w for the other, so their
    // mean is a point inside the link.
    const glm::vec4 area = layout.linkAreas[0];
    const glm::vec2 inLink((area.x + area.z) / 2, (area.y + area.w) / 2);
    EXPECT_EQ(rich.linkAt(inLink), "go");
    EXPECT_TRUE(rich.clickAt(inLink));
    // Two pixels from the left edge lies the bold word, on the same line as the link.
    EXPECT_FALSE(rich.clickAt({2, inLink.y}));
    // Just one entry: linkAt() looks the link up without calling the handler, and the missed click
    // adds nothing.
    EXPECT_EQ(clicked, std::vector<std::string>{"go"});

    // Emoji from the table become pictures; the markup can be switched off.
    rich.setEmoji({{0x1F600, "ui://Main/bg"}});
    rich.setText("smile \xF0\x9F\x98\x80 and \xF0\x9F\x98\x80");
    frame();
    // Two, not three: the picture of the earlier text is gone.
    EXPECT_EQ(rich.imageCount(), 2);
    rich.setMarkupEnabled(false);
    rich.setText("[b]as typed[/b]");
    frame();
    EXPECT_EQ(rich.imageCount(), 0);
    // With markup off, brackets and spaces each give a glyph, 15 here. The text is plain ASCII, so
    // its byte count equals its character count.
    EXPECT_EQ(rich.layout().glyphs.size(), std::string("[b]as typed[/b]").size());
}

TEST_F(TextScreenshot, PackagesDescribeTextFieldsRichTextAndInputs) {
    // Goes the whole way from a JSON source through the bundle builder and back from disk, so the
    // names of the JSON fields are tested together with the loader.
    test::SourceTree tree;
    tree.text("p.json", R"({"name": "Words", "items": [
        {"id": "Form", "type": "component", "size": [200, 80], "children": [
            {"kind": "text", "name": "caption", "text": "Name", "fontSize": 14,
             "color": "#ff0000", "align": "right", "size": [100, 20]},
            {"kind": "richtext", "name": "note", "text": "[b]hi[/b]", "autoSize": "both"},
            {"kind": "input", "name": "entry", "text": "abcdef", "maxLength": 4,
             "password": true, "position": [0, 40], "size": [100, 20]}]}]})");
    tree.plan(R"({"words": [{"file": "p.json", "name": "package", "type": "text"}]})");
    ASSERT_TRUE(BundleBuilder::build(tree.dir(), tree.out()).ok);
    auto b = AssetBundle::loadFromFile((tree.out() / "words").string());
    ASSERT_TRUE(b);
    Packages::instance().add(b);
    auto& form = static_cast<Group&>(Packages::instance().createObject("ui://Words/Form"));
    auto* caption = dynamic_cast<TextField*>(form.childByName("caption"));
    ASSERT_TRUE(caption);
    EXPECT_EQ(caption->text(), "Name");
    EXPECT_EQ(caption->fontSize(), 14.0f);
    EXPECT_EQ(caption->color(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(caption->align(), text::Align::Right);
    auto* note = dynamic_cast<RichTextField*>(form.childByName("note"));
    ASSERT_TRUE(note);
    // The JSON gives this child no size, so a width above zero must come from its automatic
    // sizing.
    EXPECT_GT(note->size().x, 0.0f) << "sized to its text";
    // The tags leave no glyphs of their own: just "h" and "i" remain, and the first carries the
    // bold flag in its key.
    EXPECT_TRUE(note->layout().glyphs.size() == 2 && note->layout().glyphs[0].key.bold);
    auto* entry = dynamic_cast<TextInput*>(form.childByName("entry"));
    ASSERT_TRUE(entry);
    // The length limit also cuts the text given in the package, from six characters to four.
    // Although this is a password field, text() returns the real characters.
    EXPECT_EQ(entry->text(), "abcd");
    EXPECT_TRUE(entry->password());
    EXPECT_TRUE(entry->singleLine());
    // The form goes before the bundle its contents were made from is unloaded.
    form.dispose();
    b->unload(true);
}

TEST_F(TextScreenshot, MalformedMarkupIsShownAsText) {
    auto& rich = field<RichTextField>("", {0, 0}, {300, 150}, 12.0f);
    // Four kinds of damage: tags left open with a bad colour, a stray closing tag with a negative
    // size, 3000 nested brackets, and bytes that are not UTF-8.
    const std::vector<std::string> broken = {
        "[b]never closed [color=#zzzzzz]bad colour [img]no end",
        "[/i]stray [size=-5]tiny[/size] <b>typed tags</b> &amp;",
        std::string(3000, '[') + std::string(3000, ']'), "\xFF\xFE invalid [b]\xC0[/b]"};
    for (const std::string& markup : broken) {
        rich.setText(markup);
        frame();
        // The message is cut to 40 bytes because one of the cases is 6000 characters long.
        EXPECT_GT(ink(rich).count, 20) << markup.substr(0, 40);
        EXPECT_EQ(rich.imageCount(), 0);
    }
    // Counted before drawing: 3 + 10 + 4 = 17 glyphs, the space included.
    rich.setText("<b>typed tags</b>");
    // Angle brackets in the text are the text's own.
    EXPECT_EQ(rich.layout().glyphs.size(), std::string("<b>typed tags</b>").size());
}

}  // namespace
}  // namespace engine::gui
