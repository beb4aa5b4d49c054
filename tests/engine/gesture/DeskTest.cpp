// At a desk the window's two-finger emulation (Ctrl + drag, the wheel)
// drives pinches without moving a pan.
#include "GestureFixture.h"

#if CITY_WITH_SDL
#include <SDL.h>

#include <cstdlib>

#include "engine/render/RenderSystem.h"
#include "engine/render/SdlWindow.h"
#include "support/SdlEvents.h"

namespace engine::gesture::testing {
namespace {

class Desk : public GestureFixture {
protected:
    Desk() {
        // Set before the window is opened, so that SDL starts its video without a visible screen.
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // A 64 by 48 display puts the centre at (32, 24), the point the emulated touches mirror
        // about.
        runtime.display().setSize(64, 48);
        render = std::make_unique<RenderSystem>(runtime);
        std::string error;
        window = SdlWindow::open(runtime, *render, "desk", &error);
        EXPECT_TRUE(window) << error;
        auto pan = watch(std::make_shared<PanRecogniser>(), "pan");
        auto pinch = watch(std::make_shared<PinchRecogniser>(), "pinch",
                           [](const PinchRecogniser& g) { return " x" + number(g.scale()); });
        // Lets both recognisers run on the same touches, so a pan that fails does so by its own
        // rules and not because the pinch shut it out.
        pinch->allowTogether(*pan);
    }
    // The window was opened on the render system, so it is closed first.
    ~Desk() override {
        window.reset();
        render.reset();
        unsetenv("SDL_VIDEODRIVER");
    }
    static SDL_Event button(Uint32 type, int x, int y) {
        return ::test::SdlEvents::button(type, x, y);
    }
    static SDL_Event motion(int x, int y) { return ::test::SdlEvents::motion(x, y); }
    static SDL_Event wheel(int notches) {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.y = notches;
        return e;
    }

    std::unique_ptr<RenderSystem> render;
    std::unique_ptr<SdlWindow> window;
};

TEST_F(Desk, CtrlDragPinchesAboutTheWindowCentre) {
    ASSERT_TRUE(window);
    // Ctrl is held only for the press. The drag continues as a pinch after the key is let go,
    // until the button is released.
    SDL_SetModState(KMOD_LCTRL);
    window->handle(button(SDL_MOUSEBUTTONDOWN, 40, 24));  // mirrored touch at 24
    SDL_SetModState(KMOD_NONE);
    runtime.step();
    // The touch at 50 is mirrored to 14, so the distance grows from 16 to 36 and the scale is 36 /
    // 16 = 2.25. The midpoint stays at the centre, which gives the pan no movement.
    window->handle(motion(50, 24));  // 16 apart, then 36
    runtime.step();
    window->handle(button(SDL_MOUSEBUTTONUP, 50, 24));
    runtime.stepFrames(2);
    EXPECT_EQ(log, (std::vector<std::string>{"pinch began x1", "pinch executing x2.25",
                                             "pan failed", "pinch ended x1"}));
}

TEST_F(Desk, EachWheelNotchPlaysOnePinchStep) {
    ASSERT_TRUE(window);
    // Places the pointer before the wheel turns, since the wheel events made here carry no
    // position.
    window->handle(motion(30, 20));
    window->handle(wheel(1));
    // One notch plays as touches spread over several frames; five are enough for the pinch to end
    // before the next notch.
    runtime.stepFrames(5);
    window->handle(wheel(-1));
    runtime.stepFrames(5);
    // A notch forward scales by 1.15 and a notch back by 1 / 1.15 = 0.869565, so the two cancel
    // out.
    EXPECT_EQ(log,
              (std::vector<std::string>{
                  "pinch began x1", "pinch executing x1.15", "pan failed", "pinch ended x1",
                  "pinch began x1", "pinch executing x0.869565", "pan failed", "pinch ended x1"}));
}

}  // namespace
}  // namespace engine::gesture::testing
#endif
