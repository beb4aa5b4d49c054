/*
 * Feeds hand-made SDL events to a window on SDL's offscreen driver and checks what the focused
 * TextInput makes of them. A test queues text and key events, steps some frames so that the input
 * reads them, and then compares its text, caret and layout. Inputs made by the fixture also log
 * their changes and submissions as "name:text". The tests are compiled only when CITY_WITH_SDL is
 * set.
 */
#include "GuiFixture.h"

#if CITY_WITH_SDL
#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/gui/TextInput.h"
#include "engine/render/SdlWindow.h"

namespace engine::gui {
namespace {

// Typing reaches a focused input through the window's SDL events, as at a desk.
class TypedText : public GuiFixture {
protected:
    TypedText() : GuiFixture(200, 100) {
        // SDL reads this variable when its video part starts, so it must be set before the window
        // is opened. No display is needed then.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        std::string error;
        window_ = SdlWindow::open(runtime_, *render_, "typing", &error);
        // ASSERT_TRUE cannot be used in a constructor, so each test checks window_ again before it
        // goes on.
        EXPECT_TRUE(window_) << error;
    }
    ~TypedText() override {
        // The window is closed here, while the base fixture's runtime_ and render_, which it was
        // opened with, still exist.
        window_.reset();
        unsetenv("SDL_VIDEODRIVER");
    }

    void typeText(const std::string& text) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        // The event is zeroed and the copy stops one byte short, so the text stays terminated.
        // Text longer than SDL's buffer would be cut without notice.
        std::strncpy(e.text.text, text.c_str(), sizeof(e.text.text) - 1);
        window_->handle(e);
    }
    void key(Uint32 type, SDL_Keycode key) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = key;
        window_->handle(e);
    }
    void press(SDL_Keycode k) {
        key(SDL_KEYDOWN, k);
        key(SDL_KEYUP, k);
    }
    // Long enough for every fed event to be seen.
    void frames(int n = 3) { runtime_.stepFrames(n); }

    // The handlers keep the name as a bare pointer, so it must outlive the input; the tests pass
    // string literals.
    TextInput& input(const char* name, glm::vec2 pos) {
        auto& in = make<TextInput>(name, pos, {180, 24});
        stage().addChild(in);
        in.setOnChanged(
            [this, name](const std::string& t) { changes_.push_back(name + (":" + t)); });
        in.setOnSubmit(
            [this, name](const std::string& t) { submits_.push_back(name + (":" + t)); });
        return in;
    }

    std::unique_ptr<SdlWindow> window_;
    std::vector<std::string> changes_, submits_;
};

TEST_F(TypedText, AFocusedInputTakesTypedTextAndEditingKeys) {
    ASSERT_TRUE(window_);
    TextInput& in = input("name", {0, 0});
    typeText("ignored");
    frames();
    EXPECT_EQ(in.text(), "") << "typing before the focus";

    // What was typed before the focus is lost, not saved up: the text below begins with H.
    ASSERT_TRUE(in.setFocused(true));
    EXPECT_EQ(stage().focus(), &in);
    EXPECT_TRUE(in.caretMark().visible());
    const float start = in.caretMark().position().x;
    typeText("H\xC3\xA9");
    frames();
    EXPECT_EQ(in.text(), "H\xC3\xA9");
    EXPECT_GT(in.caretMark().position().x, start);
    typeText("\xE4\xBD\xA0");
    frames();
    EXPECT_EQ(in.text(), "H\xC3\xA9\xE4\xBD\xA0");
    press(SDLK_BACKSPACE);
    frames();
    EXPECT_EQ(in.text(), "H\xC3\xA9") << "one character goes, all its bytes";
    press(SDLK_LEFT);
    frames();
    // Left has stepped over both bytes of the last character, so the x goes in right after the H.
    EXPECT_EQ(in.caret(), 1u);
    typeText("x");
    frames();
    EXPECT_EQ(in.text(), "Hx\xC3\xA9");
    press(SDLK_RETURN);
    frames();
    EXPECT_EQ(submits_, std::vector<std::string>{"name:Hx\xC3\xA9"});
    // One entry for each edit. Moving the caret, pressing Return and typing without the focus add
    // none.
    EXPECT_EQ(changes_, (std::vector<std::string>{"name:H\xC3\xA9", "name:H\xC3\xA9\xE4\xBD\xA0",
                                                  "name:H\xC3\xA9", "name:Hx\xC3\xA9"}));
}

TEST_F(TypedText, TextTypedAfterAKeyComesAfterItsEdit) {
    ASSERT_TRUE(window_);
    TextInput& in = input("order", {0, 0});
    in.setFocused(true);
    typeText("ab");
    // Text, key and text arrive before a frame is stepped. Applying both texts first would give
    // "ab" and applying the key first "abc"; only the fed order gives "ac".
    press(SDLK_BACKSPACE);
    typeText("c");
    frames(4);
    EXPECT_EQ(in.text(), "ac");
    // Typed while the key is still held: the edit still comes first.
    typeText("de");
    key(SDL_KEYDOWN, SDLK_BACKSPACE);
    typeText("f");
    frames(2);
    // The text was "acde" when the key went down, so one deletion and the f make "acdf". Holding
    // the key for two frames must not delete again.
    key(SDL_KEYUP, SDLK_BACKSPACE);
    frames(2);
    EXPECT_EQ(in.text(), "acdf");
}

TEST_F(TypedText, MaxLengthPasswordAndLineBreaks) {
    ASSERT_TRUE(window_);
    TextInput& in = input("pin", {0, 0});
    in.setMaxLength(4);
    in.setPassword(true);
    in.setFocused(true);
    typeText("12\n34567");
    frames();
    EXPECT_EQ(in.text(), "1234") << "a single-line input drops the break and stops at four";
    // The layout describes what is shown, while text() keeps the real characters.
    const auto& layout = in.layout();
    ASSERT_EQ(layout.glyphs.size(), 4u);
    for (const auto& g : layout.glyphs)
        EXPECT_EQ(g.key.glyph, layout.glyphs[0].key.glyph) << "every character shows as '*'";
    in.setPassword(false);
    EXPECT_NE(in.layout().glyphs[0].key.glyph, in.layout().glyphs[1].key.glyph);

    // Zero lifts the limit; otherwise the full input would refuse both the line break and the 5.
    in.setMaxLength(0);
    in.setSingleLine(false);
    press(SDLK_RETURN);
    typeText("5");
    frames(4);
    EXPECT_EQ(in.text(), "1234\n5");
    EXPECT_EQ(in.layout().lines.size(), 2u);
    EXPECT_TRUE(submits_.empty()) << "Return breaks the line of a multi-line input";
    EXPECT_GT(in.caretMark().position().y, 0.0f) << "the caret is on the second line";
}

TEST_F(TypedText, TheFocusMovesBetweenInputsAndTypingFollowsIt) {
    ASSERT_TRUE(window_);
    TextInput& a = input("a", {0, 0});
    TextInput& b = input("b", {0, 40});
    a.setFocused(true);
    typeText("1");
    frames();
    // The focus is taken from a without a call on a itself.
    b.setFocused(true);
    EXPECT_FALSE(a.focused());
    EXPECT_FALSE(a.caretMark().visible());
    typeText("2");
    frames();
    EXPECT_EQ(a.text(), "1");
    EXPECT_EQ(b.text(), "2");
    // Counted while b has the focus, so the drop by one is the timer with which b was reading.
    const size_t timers = stage().timerCount();
    b.dispose();
    EXPECT_EQ(stage().focus(), nullptr);
    EXPECT_EQ(stage().timerCount(), timers - 1) << "a disposed input stops reading";
    // The focus did not fall back to a, so this text reaches no input.
    typeText("3");
    frames();
    EXPECT_EQ(a.text(), "1");
    a.setEditable(false);
    EXPECT_FALSE(a.setFocused(true));
}

TEST_F(TypedText, EmojiFromTheTableShowAsPicturesAndInvalidBytesStay) {
    ASSERT_TRUE(window_);
    TextInput& in = input("chat", {0, 0});
    // The table maps a code point to a picture's address. Only the address and the place of the
    // picture are checked.
    in.setEmoji({{0x1F600, "ui://emoji/1f600"}});
    in.setFocused(true);
    typeText("hi \xF0\x9F\x98\x80");
    frames();
    EXPECT_EQ(in.imageCount(), 1);
    EXPECT_EQ(in.imageAt(0)->url(), "ui://emoji/1f600");
    const float afterEmoji = in.caretMark().position().x;
    EXPECT_GE(afterEmoji, in.imageAt(0)->position().x + in.imageAt(0)->size().x - 0.5f);
    // The literal is split because a hex escape takes in as many hex digits as follow, and b is
    // one.
    in.setInputText(
        "a\xFF"
        "b");
    EXPECT_EQ(in.text(),
              "a\xFF"
              "b");
    // The caret stands at the end of the new text. Left puts it before b, so Backspace removes the
    // invalid byte.
    press(SDLK_LEFT);
    press(SDLK_BACKSPACE);
    frames(6);
    EXPECT_EQ(in.text(), "ab") << "the bad byte is one character";
}

}  // namespace
}  // namespace engine::gui

#endif
