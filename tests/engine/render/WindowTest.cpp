/*
 * Drives a real SDL window on SDL's offscreen driver and checks what the runtime makes of its
 * events; without CITY_WITH_SDL nothing here is compiled. Most tests hand events straight to
 * SdlWindow::handle() and then step the runtime, because touches and keys show up in Input only
 * with the next step, while focus, pause and close take effect at once. Another group opens a
 * window with no display and expects a clear error.
 */
#include <gtest/gtest.h>

#if CITY_WITH_SDL
#include <SDL.h>

#include <cstdlib>

#include "RenderFixture.h"
#include "engine/render/SdlWindow.h"
#include "engine/scene/Component.h"
#include "support/SdlEvents.h"

using namespace engine;

namespace {

// Sets (or unsets, for null) an environment variable for one test.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied before setenv, which may invalidate the pointer from getenv.
        // had_ keeps a variable that was set but empty apart from one that was not set.
        if (const char* old = std::getenv(name)) old_ = old, had_ = true;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    ~ScopedEnv() { had_ ? setenv(name_, old_.c_str(), 1) : unsetenv(name_); }

private:
    // Not copied, so the name must outlive this object; the callers pass literals.
    const char* name_;
    std::string old_;
    bool had_ = false;
};

// Counts the application events that reach components.
class AppEvents : public SwitchableComponent {
public:
    void onApplicationFocus(bool focused) override { focus.push_back(focused); }
    void onApplicationPause(bool paused) override { pause.push_back(paused); }
    std::vector<bool> focus, pause;
};

class Window : public RenderFixture {
protected:
    // The expected touch positions follow from this size: y is flipped as 48 - y, and pinches
    // mirror about the centre (32, 24).
    Window() : RenderFixture(64, 48) {}

    // Records the error and returns null on failure, so each caller asserts on the result before
    // using it.
    std::unique_ptr<SdlWindow> openOffscreen() {
        std::string error;
        auto window = SdlWindow::open(runtime_, render(), "test", &error);
        EXPECT_TRUE(window) << error;
        return window;
    }
    void push(SDL_Event event) { window_->handle(event); }
    SDL_Event mouseButton(Uint32 type, int x, int y) {
        return ::test::SdlEvents::button(type, x, y);
    }
    SDL_Event motion(int x, int y) { return ::test::SdlEvents::motion(x, y); }
    SDL_Event windowEvent(Uint8 which) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = which;
        return e;
    }

    // Declared before window_, so the window is destroyed while the variable is still set. Both go
    // before the base class with its runtime and render system.
    ScopedEnv driver_{"SDL_VIDEODRIVER", "offscreen"};
    std::unique_ptr<SdlWindow> window_;
};

// Without a display SDL either fails to start the asked-for driver or falls
// back to an invisible one; both end in the same message.
class WindowWithoutDisplay : public ::testing::TestWithParam<const char*> {};

TEST_P(WindowWithoutDisplay, FailsWithAClearMessage) {
    // An empty parameter means that the driver variable is unset, leaving the choice to SDL.
    ScopedEnv display("DISPLAY", nullptr), wayland("WAYLAND_DISPLAY", nullptr),
        driver("SDL_VIDEODRIVER", GetParam()[0] ? GetParam() : nullptr);
    Runtime runtime;
    RenderSystem render(runtime);
    std::string error;
    EXPECT_FALSE(SdlWindow::open(runtime, render, "cityclient", &error));
    // rfind with position 0 matches only at the start, so this tests for a prefix and lets details
    // follow.
    EXPECT_EQ(error.rfind("cannot open a window: no display is available", 0), 0u) << error;
    EXPECT_FALSE(render.renderEveryFrame());
}

INSTANTIATE_TEST_SUITE_P(Drivers, WindowWithoutDisplay, ::testing::Values("", "x11"),
                         [](const auto& info) {
                             // Test names may not be empty, so the empty parameter needs one of
                             // its own.
                             return std::string(info.param[0] ? info.param : "Default");
                         });

TEST_F(Window, ShowsEveryFrameAndTurnsTheMouseIntoTouchZero) {
    window_ = openOffscreen();
    ASSERT_TRUE(window_);
    camera();
    runtime_.step();
    EXPECT_EQ(window_->presentedFrames(), 1);
    EXPECT_EQ(render().renderedFrames(), 1);

    Input& input = runtime_.input();
    // SDL counts y from the top and Input from the bottom: 48 - 8 = 40.
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 10, 8));
    runtime_.step();
    ASSERT_EQ(input.touchCount(), 1);
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Began);
    EXPECT_EQ(input.touch(0).position, glm::vec2(10, 40));  // from the bottom
    EXPECT_TRUE(input.mouseButtonDown(0));
    // A step without new events turns the held touch stationary.
    runtime_.step();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Stationary);
    push(motion(20, 18));
    runtime_.step();
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Moved);
    EXPECT_EQ(input.touch(0).position, glm::vec2(20, 30));
    push(mouseButton(SDL_MOUSEBUTTONUP, 20, 18));
    runtime_.step();
    // Ended lasts one step; the next one removes the touch.
    EXPECT_EQ(input.touch(0).phase, TouchPhase::Ended);
    runtime_.step();
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(Window, CtrlDragAndTheWheelPlayTwoFingerPinches) {
    window_ = openOffscreen();
    ASSERT_TRUE(window_);
    Input& input = runtime_.input();
    SDL_SetModState(KMOD_LCTRL);
    push(mouseButton(SDL_MOUSEBUTTONDOWN, 40, 24));
    // Ctrl is released before the step, so the pinch must rest on the state at the button press.
    SDL_SetModState(KMOD_NONE);
    runtime_.step();
    ASSERT_EQ(input.touchCount(), 2);
    EXPECT_EQ(input.touch(1).position, glm::vec2(24, 24));  // mirrored about (32, 24)
    // The second finger mirrors the first: 2 * 32 - 50 = 14.
    push(motion(50, 24));
    runtime_.step();
    EXPECT_EQ(input.touch(1).position, glm::vec2(14, 24));
    push(mouseButton(SDL_MOUSEBUTTONUP, 50, 24));
    // One step for the ended phase and one to drop the touches.
    runtime_.stepFrames(2);
    EXPECT_EQ(input.touchCount(), 0);

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.y = 1;
    push(motion(30, 20));
    push(wheel);
    std::vector<float> spreads;
    for (int frame = 0; frame < 5; ++frame) {
        runtime_.step();
        // Steps before or after the pinch have no second touch to read, so they are skipped.
        if (input.touchCount() == 2)
            spreads.push_back(input.touch(1).position.x - input.touch(0).position.x);
    }
    ASSERT_EQ(spreads.size(), 3u);  // began, moved, ended
    EXPECT_GT(spreads[1], spreads[0]);
    EXPECT_EQ(input.touchCount(), 0);
}

TEST_F(Window, KeysFocusMinimiseAndCloseReachTheRuntime) {
    window_ = openOffscreen();
    ASSERT_TRUE(window_);
    auto& events = SceneObject::create("listener").addComponent<AppEvents>();
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_ESCAPE;
    push(key);
    key.key.keysym.sym = SDLK_BACKSPACE;
    push(key);
    runtime_.step();
    EXPECT_TRUE(runtime_.input().keyDown(KeyCode::Escape));
    EXPECT_TRUE(runtime_.input().keyDown(KeyCode::Backspace));

    push(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    push(windowEvent(SDL_WINDOWEVENT_MINIMIZED));
    push(windowEvent(SDL_WINDOWEVENT_RESTORED));
    push(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    // No step is needed: handle() passes these on directly. Focus and pause are kept in separate
    // lists, so an event reaching the wrong callback would show.
    EXPECT_EQ(events.focus, (std::vector<bool>{false, true}));
    EXPECT_EQ(events.pause, (std::vector<bool>{true, false}));

    EXPECT_FALSE(runtime_.host().quitRequested());
    push(windowEvent(SDL_WINDOWEVENT_CLOSE));
    EXPECT_TRUE(runtime_.host().quitRequested());
}

TEST_F(Window, EventsQueuedInSdlArePolledAtTheEndOfTheFrame) {
    window_ = openOffscreen();
    ASSERT_TRUE(window_);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    // Goes through SDL's own queue instead of handle(), so the step itself has to fetch it.
    SDL_PushEvent(&quit);
    runtime_.step();
    EXPECT_TRUE(runtime_.host().quitRequested());
}

}  // namespace
#endif
