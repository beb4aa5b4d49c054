/*
 * Tests the overlay that shows frame rate, screen, position and memory figures. The FpsFormat
 * tests call format() and fontSize() directly with chosen values. The FpsTest fixture puts the
 * component on a scene object with a UI stage, steps frames with settle(), and compares
 * profileInfo() with the text field, its background image and the runtime's own figures. Changes
 * to the screen, the position or the Lua heap appear in the text after a further settle(), while
 * hiding takes effect at once.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <glm/common.hpp>

#include "PlatformFixture.h"
#include "engine/gui/Image.h"
#include "engine/gui/Stage.h"
#include "engine/gui/TextField.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "platform/Fps.h"

namespace city::test {
namespace {

// The KB figure the overlay's text shows on the line starting with `name`.
long long figure(const std::string& text, const std::string& name) {
    // Takes the first match, even in the middle of a line. "ReservedMemory(KB)" is also the tail
    // of "UnusedReservedMemory(KB)", and is found correctly because its own line comes earlier.
    const auto at = text.find(name + ": ");
    // -1 cannot be mistaken for a figure, since the sizes shown are not negative.
    if (at == std::string::npos) return -1;
    return std::stoll(text.substr(at + name.size() + 2));
}

TEST(FpsFormat, LinesInTheirOrderWithKibibytesRoundedDown) {
    ProfileFacts facts;
    // The values are picked for their rounding: 401.6 becomes 402, 59.996 becomes 60.00, and
    // 0.125, an exact tie in binary, goes to the even digit as 0.12.
    facts.dpi = 401.6f;
    facts.width = 1080;
    facts.height = 2340;
    facts.textureLimit = 1;
    facts.antiAliasing = 4;
    facts.fps = 59.996f;
    facts.position = {1.0f, -2.5f, 0.125f};
    // Sizes are divided by 1024 and cut, not rounded: 1,048,576 gives 1024, one byte less gives
    // 1023, and 1023 bytes give 0.
    facts.reservedMemory = 1'048'576;
    facts.allocatedMemory = 1'048'575;
    facts.unusedReservedMemory = 1023;
    facts.scriptHeapSize = 5 * 1024 * 1024 + 1;
    facts.scriptUsedSize = 2048;
    // Starts with old text to prove that format() replaces the string and does not append to it.
    std::string text = "left over from the last frame";
    Fps::format(facts, text);
    EXPECT_EQ(text,
              "Screen DPI: 402\n"
              "GraphicsDeviceType: Software\n"
              "GraphicsDeviceName: cityclient rasterizer\n"
              "Resolution: 1080x2340\n"
              "TextureLimit: 1\n"
              "AntiAliasing: 4\n"
              "AnisFiltering: Disable\n"
              "ColorSpace: Gamma\n"
              "AmbientSource: Flat\n"
              "FPS: 60.00\n"
              "Position: (1.00, -2.50, 0.12))\n"
              "ReservedMemory(KB): 1024\n"
              "AllocatedMemory(KB): 1023\n"
              "UnusedReservedMemory(KB): 0\n"
              "ScriptHeapSize(KB): 5120\n"
              "ScriptUsedSize(KB): 2\n");
}

TEST(FpsFormat, TheFontScalesWithTheScreenWidth) {
    struct Case {
        int base, width, size;
    };
    // The size is base * width / 840, cut to a whole number: 12 * 1000 / 840 is 14.28, so 14, and
    // at width 839 it is 11.98, so 11. The result is held between 0 and 1024. The largest products
    // go far beyond 32 bits, so the clamp must act on a wider value.
    const Case cases[] = {{12, 1680, 24},
                          {12, 840, 12},
                          {12, 1000, 14},
                          {12, 839, 11},
                          {20, 420, 10},
                          {12, 0, 0},
                          // Hostile sizes stay within what a glyph may take.
                          {1'000'000'000, 1920, 1024},
                          {2'147'483'647, 7680, 1024},
                          {-12, 840, 0},
                          {-2'147'483'647, 7680, 0}};
    for (const Case& c : cases) {
        Fps fps;
        fps.m_fontSize = c.base;
        EXPECT_EQ(fps.fontSize(c.width), c.size) << c.base << " on " << c.width;
    }
}

// The overlay on a stepped 1680 x 1050 screen, drawn on the UI stage.
class FpsTest : public PlatformFixture {
protected:
    FpsTest() {
        // 1680 is twice the reference width of 840, which is where the drawn font size of 24 comes
        // from.
        runtime_.display().setSize(1680, 1050);
        object_ = &engine::SceneObject::create("overlay");
        // Three different values, so that swapped axes would show in the text.
        object_->placement().setPosition({3.0f, 4.0f, -5.0f});
        fps_ = &object_->addComponent<Fps>();
    }

    // Members are initialised before the constructor body runs, so the stage already exists when
    // the overlay is added.
    engine::gui::Stage stage_{runtime_};
    engine::SceneObject* object_ = nullptr;
    Fps* fps_ = nullptr;
};

TEST_F(FpsTest, AfterSteppedFramesTheTextFieldShowsThisFramesFacts) {
    // Long enough at 50 frames a second for the smoothed frame time to settle there.
    settle(300, 0.02);
    const std::string& text = fps_->profileInfo();
    EXPECT_NE(text.find("FPS: 50.00\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Resolution: 1680x1050\n"), std::string::npos);
    EXPECT_NE(text.find("Screen DPI: 96\n"), std::string::npos);
    EXPECT_NE(text.find("Position: (3.00, 4.00, -5.00))\n"), std::string::npos);
    // The rate is the reciprocal of the smoothed frame time, not of the last frame: 1 / 0.02 gives
    // 50.
    EXPECT_FLOAT_EQ(fps_->m_FPS, 1.0 / runtime_.frameTime().smoothDelta());
    engine::gui::TextField* field = fps_->field();
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), text);
    EXPECT_EQ(field->fontSize(), 24.0f);
    EXPECT_EQ(field->color(), glm::vec4(1.0f, 0.5f, 0.0f, 1.0f));
    EXPECT_EQ(field->position(), glm::vec2(4, 4));
    EXPECT_EQ(field->size(), glm::ceil(field->textSize()));
    EXPECT_EQ(fps_->drawnFontSize(), 24);
    EXPECT_EQ(field->parent(), &stage_);
    // The last child is drawn on top, so the text lies above the rest of the stage.
    EXPECT_EQ(stage_.childIndex(*field), stage_.childCount() - 1);
    // No background texture: its image stays hidden, just under the text.
    ASSERT_NE(fps_->background(), nullptr);
    EXPECT_FALSE(fps_->background()->visible());
    EXPECT_EQ(stage_.childIndex(*fps_->background()), stage_.childCount() - 2);

    // Painted in the text colour: some pixel is orange (red full, green half, no blue).
    field->prepareToPaint();
    const engine::Texture* drawn = field->texture();
    ASSERT_NE(drawn, nullptr);
    bool orange = false;
    for (int y = 0; y < drawn->height() && !orange; ++y)
        for (int x = 0; x < drawn->width() && !orange; ++x) {
            const auto p = drawn->pixel(x, y);
            // The colour (1, 0.5, 0) comes to about 255, 128, 0. The ranges allow for rounding,
            // and the alpha limit skips the blended edges of glyphs.
            orange = p[3] > 200 && p[0] > 200 && p[1] > 100 && p[1] < 160 && p[2] < 40;
        }
    EXPECT_TRUE(orange);

    settle(5, 0.04);  // a slower stretch pulls the smoothed rate down
    // Frames of 0.04 seconds mean 25 a second, but five of them move the smoothed rate only part
    // of the way down from 50.
    EXPECT_LT(fps_->m_FPS, 49.0f);
    EXPECT_GT(fps_->m_FPS, 25.0f);
    EXPECT_FLOAT_EQ(fps_->m_FPS, 1.0 / runtime_.frameTime().smoothDelta());
    EXPECT_EQ(field->text(), fps_->profileInfo());
}

TEST_F(FpsTest, ABackgroundTextureIsDrawnBehindTheText) {
    fps_->m_background = engine::Texture::create(8, 8, "panel");
    settle();
    engine::gui::Image* background = fps_->background();
    ASSERT_NE(background, nullptr);
    EXPECT_TRUE(background->visible());
    EXPECT_EQ(background->texture(), fps_->m_background);
    EXPECT_EQ(background->position(), glm::vec2(4, 4));
    EXPECT_EQ(background->size(), fps_->field()->size());
    EXPECT_GT(background->size().y, 0.0f);
    EXPECT_EQ(stage_.childIndex(*background) + 1, stage_.childIndex(*fps_->field()));
}

TEST_F(FpsTest, EveryLineFitsInTheBoxOnSmallAndLargeScreens) {
    fps_->m_background = engine::Texture::create(8, 8, "panel");
    const glm::ivec2 screens[] = {{960, 540}, {640, 360}, {1680, 1050}, {3840, 2160}};
    for (const glm::ivec2 screen : screens) {
        runtime_.display().setSize(screen.x, screen.y);
        settle();
        engine::gui::TextField* field = fps_->field();
        ASSERT_NE(field, nullptr);
        const std::string& text = fps_->profileInfo();
        // The text ends with a line break, so counting breaks counts lines. The layout may hold an
        // empty line after the last break; the width test below leaves it out, while a wrapped
        // line would add one and break the equality.
        const auto lines = std::count(text.begin(), text.end(), '\n');
        // None wrapped: one laid-out line with glyphs per line of text.
        const auto& layout = field->layout();
        const auto drawn = std::count_if(layout.lines.begin(), layout.lines.end(),
                                         [](const auto& line) { return line.width > 0.0f; });
        EXPECT_EQ(drawn, lines) << screen.x;
        const glm::vec2 size = field->size();
        EXPECT_GE(size.x, layout.size.x) << screen.x;
        EXPECT_GE(size.y, layout.size.y) << screen.x;
        ASSERT_FALSE(layout.lines.empty());
        // Checks the bottom edge of the last line as placed, in addition to the layout's reported
        // size.
        EXPECT_LE(layout.lines.back().top + layout.lines.back().height, size.y) << screen.x;
        EXPECT_EQ(fps_->background()->size(), size) << screen.x;
    }
}

TEST_F(FpsTest, TheScriptFiguresFollowTheInterpretersHeap) {
    settle();
    const long long before = figure(fps_->profileInfo(), "ScriptUsedSize(KB)");
    // Shifting by 10 divides by 1024 and rounds down, as the text does. No script may run between
    // settle() and this line, or the two figures could differ.
    EXPECT_EQ(static_cast<std::size_t>(before), state().memoryInUse() >> 10);
    // Repeats the number's digits 512 times, so entries take 512 to 2048 bytes, about 7600 KB in
    // all. That is well above the 4096 KB asked for below.
    lua_->DoString("ballast = {} for i = 1, 4096 do ballast[i] = string.rep(tostring(i), 512) end");
    settle();
    const long long grown = figure(fps_->profileInfo(), "ScriptUsedSize(KB)");
    EXPECT_GE(grown - before, 4096);
    EXPECT_GE(figure(fps_->profileInfo(), "ScriptHeapSize(KB)"), grown);
    // Dropping the table is not enough; the explicit full collection makes the fall independent of
    // the collector's own timing.
    lua_->DoString("ballast = nil collectgarbage('collect')");
    settle();
    const long long after = figure(fps_->profileInfo(), "ScriptUsedSize(KB)");
    EXPECT_LT(after, grown - 3000);
    // The heap keeps what it grew to.
    EXPECT_GE(figure(fps_->profileInfo(), "ScriptHeapSize(KB)"), grown);
    EXPECT_GT(figure(fps_->profileInfo(), "AllocatedMemory(KB)"), 0);
}

TEST_F(FpsTest, SwitchedOffTheOverlayIsHiddenAndStopsUntilSwitchedOn) {
    fps_->m_background = engine::Texture::create(8, 8, "panel");
    settle();
    engine::gui::TextField* field = fps_->field();
    ASSERT_NE(field, nullptr);
    fps_->setEnabled(false);
    // Checked without stepping a frame: switching off hides the text and the background
    // immediately.
    EXPECT_FALSE(field->visible());
    EXPECT_FALSE(fps_->background()->visible());
    // A copy, so that it keeps the old text even if the field changes. The move that follows must
    // not show until the overlay is switched on again.
    const std::string frozen = field->text();
    object_->placement().setPosition({7.0f, 7.0f, 7.0f});
    settle(3);
    EXPECT_EQ(field->text(), frozen);
    fps_->setEnabled(true);
    settle();
    EXPECT_TRUE(field->visible());
    EXPECT_TRUE(fps_->background()->visible());
    EXPECT_NE(field->text().find("Position: (7.00, 7.00, 7.00))"), std::string::npos);
    object_->setActive(false);
    EXPECT_FALSE(field->visible());
}

TEST_F(FpsTest, DestroyingTheOverlayTakesItsTextOffTheStage) {
    settle();
    const int children = stage_.childCount();
    engine::destroyNow(*object_);
    // Two children go: the text field and its background image, which is on the stage even when no
    // texture is set and it stays hidden.
    EXPECT_EQ(stage_.childCount(), children - 2);
}

}  // namespace
}  // namespace city::test
