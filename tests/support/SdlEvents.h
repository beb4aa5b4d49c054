#pragma once

#include <SDL.h>

namespace test {

// The events a desktop window hands its handler, made up for a test.
struct SdlEvents {
    // A left button going down or up (`type`) at window pixel (x, y).
    static SDL_Event button(Uint32 type, int x, int y) {
        SDL_Event e{};
        e.type = type;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        return e;
    }
    static SDL_Event motion(int x, int y) {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.x = x;
        e.motion.y = y;
        return e;
    }
};

}  // namespace test
