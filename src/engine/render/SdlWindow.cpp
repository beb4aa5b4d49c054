/*
 * Shows the render system's screen image in an SDL2 window and turns window events into runtime
 * input. open registers two loop systems: one presents the image at the Render stage, the other
 * reads events at the end of the frame. The left button also acts as a touch, and the wheel plays
 * a short two-finger pinch; both use touch ids 0 and 1, so they must not overlap. Built without
 * SDL, open fails with a message and the other methods do nothing.
 */
#include "engine/render/SdlWindow.h"

#include <cmath>
#include <cstdlib>

#include "engine/render/RenderSystem.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

#if CITY_WITH_SDL
#include <SDL.h>
#endif

namespace engine {

#if CITY_WITH_SDL

namespace {

// Half the distance between the two fingers of a wheel pinch, and how much
// one wheel notch spreads them.
constexpr float kPinchRadius = 60.0f;
constexpr float kPinchPerNotch = 1.15f;

// Returns false for keys the runtime does not use and leaves `out` unset, so the caller must check
// the result first.
bool keyCodeOf(SDL_Keycode key, KeyCode& out) {
    switch (key) {
        case SDLK_ESCAPE:
            out = KeyCode::Escape;
            return true;
        case SDLK_BACKSPACE:
            out = KeyCode::Backspace;
            return true;
        case SDLK_RETURN:
            out = KeyCode::Return;
            return true;
        case SDLK_SPACE:
            out = KeyCode::Space;
            return true;
        case SDLK_UP:
            out = KeyCode::Up;
            return true;
        case SDLK_DOWN:
            out = KeyCode::Down;
            return true;
        case SDLK_LEFT:
            out = KeyCode::Left;
            return true;
        case SDLK_RIGHT:
            out = KeyCode::Right;
            return true;
        case SDLK_F1:
            out = KeyCode::F1;
            return true;
        case SDLK_BACKQUOTE:
            out = KeyCode::Backquote;
            return true;
        default:
            return false;
    }
}

// Call it right after the failing SDL call, since SDL keeps a single current error text that later
// calls may replace.
std::string noDisplayMessage() {
    return std::string("cannot open a window: no display is available (") + SDL_GetError() + ")";
}

// SDL falls back to its invisible drivers when no display is reachable; a
// window nobody can see is only wanted when asked for by name.
bool onlyInvisibleDriver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return true;
    const std::string current = driver;
    if (current != "offscreen" && current != "dummy") return false;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    // With the driver "dummy" and SDL_VIDEODRIVER also "dummy" this is false and the window opens;
    // with the variable unset it is true and open refuses.
    return !asked || current != asked;
}

}  // namespace

// Returns null on failure and fills `error` if given. The caller owns the window, and both the
// runtime and the render system must outlive it.
std::unique_ptr<SdlWindow> SdlWindow::open(Runtime& runtime, RenderSystem& render,
                                           const std::string& title, std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (error) *error = noDisplayMessage();
        return nullptr;
    }
    if (onlyInvisibleDriver()) {
        // No SdlWindow exists yet to balance the init in its destructor, so it is undone by hand.
        // After this point the destructor does it.
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (error)
            *error =
                "cannot open a window: no display is available (DISPLAY and WAYLAND_DISPLAY "
                "name none that can be reached)";
        return nullptr;
    }
    std::unique_ptr<SdlWindow> window(new SdlWindow(runtime, render));
    const int w = runtime.display().width(), h = runtime.display().height();
    window->window_ =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    // A renderer that waits for vertical sync is preferred; software rendering is the fallback.
    if (window->window_)
        window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_PRESENTVSYNC);
    if (window->window_ && !window->renderer_)
        window->renderer_ = SDL_CreateRenderer(window->window_, -1, SDL_RENDERER_SOFTWARE);
    if (!window->renderer_) {
        if (error) *error = noDisplayMessage();
        return nullptr;  // the destructor closes what was opened
    }
    // SDL scales the picture to this size and reports mouse positions in it, so both stay in
    // display pixels.
    SDL_RenderSetLogicalSize(window->renderer_, w, h);
    // Otherwise the render system would draw only on request and the window would keep showing an
    // old image.
    render.setRenderEveryFrame(true);
    // The callbacks hold a bare pointer; it stays valid because the destructor removes both
    // systems.
    SdlWindow* self = window.get();
    window->presentSystem_ = runtime.loop().addSystem(Stage::Render, [self] { self->present(); });
    window->eventSystem_ =
        runtime.loop().addSystem(Stage::EndOfFrame, [self] { self->pollEvents(); });
    return window;
}

// Also runs on a half-opened window, hence the test of each handle. The callbacks go first because
// they use the handles, then each SDL object goes before the one it was made from.
SdlWindow::~SdlWindow() {
    if (presentSystem_) runtime_.loop().removeSystem(presentSystem_);
    if (eventSystem_) runtime_.loop().removeSystem(eventSystem_);
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void SdlWindow::present() {
    RenderTarget& screen = render_.screen();
    // The texture must match the image exactly, so it is remade when the screen size changes.
    // After a failure it is still null, so the next frame tries again.
    if (!texture_ || textureWidth_ != screen.width() || textureHeight_ != screen.height()) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING,
                                     screen.width(), screen.height());
        textureWidth_ = screen.width();
        textureHeight_ = screen.height();
        if (!texture_) {
            log::error("Window: cannot make the frame texture: {}", SDL_GetError());
            return;
        }
    }
    // The pitch is the bytes in one row, four per RGBA8 pixel: 1280 pixels make 5120 bytes.
    SDL_UpdateTexture(texture_, nullptr, screen.pixels().data(), screen.width() * 4);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_RenderPresent(renderer_);
    ++presented_;
}

glm::vec2 SdlWindow::toScreen(int x, int y) const {
    // Window pixels run from the top; screen points from the bottom.
    return {static_cast<float>(x), static_cast<float>(runtime_.display().height() - y)};
}

// Reflects a point through the centre of the display, which places the second finger: on 1280 x
// 720, (100, 200) gives (1180, 520).
glm::vec2 SdlWindow::mirrored(glm::vec2 p) const {
    const glm::vec2 centre(runtime_.display().width() / 2.0f, runtime_.display().height() / 2.0f);
    return centre * 2.0f - p;
}

// Counts wheelStage_ down from 3 to 0, one step per call: both fingers land, spread or close, then
// lift where they stopped. At 0 it returns early, so the stage never goes negative.
void SdlWindow::playWheelPinch() {
    Input& input = runtime_.input();
    switch (wheelStage_) {
        case 3:
            input.touchBegan(0, wheelCentre_ - glm::vec2(kPinchRadius, 0));
            input.touchBegan(1, wheelCentre_ + glm::vec2(kPinchRadius, 0));
            break;
        case 2: {
            const float r = kPinchRadius * wheelSpread_;
            input.touchMoved(0, wheelCentre_ - glm::vec2(r, 0));
            input.touchMoved(1, wheelCentre_ + glm::vec2(r, 0));
            break;
        }
        case 1: {
            const float r = kPinchRadius * wheelSpread_;
            input.touchEnded(0, wheelCentre_ - glm::vec2(r, 0));
            input.touchEnded(1, wheelCentre_ + glm::vec2(r, 0));
            break;
        }
        default:
            return;
    }
    --wheelStage_;
}

// Translates one SDL event. mouse_ keeps the last known position because the wheel case needs a
// centre for its pinch.
void SdlWindow::handle(const SDL_Event& event) {
    Input& input = runtime_.input();
    switch (event.type) {
        case SDL_QUIT:
            runtime_.host().quit();
            break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    runtime_.setFocus(true);
                    break;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    runtime_.setFocus(false);
                    break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    runtime_.setPaused(true);
                    break;
                case SDL_WINDOWEVENT_RESTORED:
                    if (runtime_.host().isPaused()) runtime_.setPaused(false);
                    break;
                // SDL also sends SDL_QUIT when the last window closes, so one click can reach
                // quit() twice.
                case SDL_WINDOWEVENT_CLOSE:
                    runtime_.host().quit();
                    break;
                default:
                    break;
            }
            break;
        case SDL_MOUSEMOTION:
            mouse_ = toScreen(event.motion.x, event.motion.y);
            input.mouseMoved(mouse_);
            if (touching_) {
                input.touchMoved(0, mouse_);
                if (twoFingers_) input.touchMoved(1, mirrored(mouse_));
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL numbers buttons from 1 and Input gets them from 0, so 1 to 3 become 0 to 2;
            // extra side buttons are dropped.
            if (event.button.button > 3) break;
            mouse_ = toScreen(event.button.x, event.button.y);
            input.mouseMoved(mouse_);
            input.mousePressed(event.button.button - 1);
            // No touch starts while a wheel pinch is playing, as its fingers would share the same
            // ids.
            if (event.button.button == SDL_BUTTON_LEFT && !touching_ && wheelStage_ == 0) {
                touching_ = true;
                // Ctrl is read only at the press, so letting go of it during a drag keeps both
                // fingers down until release.
                twoFingers_ = (SDL_GetModState() & KMOD_CTRL) != 0;
                input.touchBegan(0, mouse_);
                if (twoFingers_) input.touchBegan(1, mirrored(mouse_));
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button > 3) break;
            mouse_ = toScreen(event.button.x, event.button.y);
            input.mouseReleased(event.button.button - 1);
            // The press may have been refused as a touch, so only one that began is ended.
            if (event.button.button == SDL_BUTTON_LEFT && touching_) {
                input.touchEnded(0, mouse_);
                if (twoFingers_) input.touchEnded(1, mirrored(mouse_));
                touching_ = twoFingers_ = false;
            }
            break;
        case SDL_MOUSEWHEEL:
            // Notches that arrive during a touch or a running pinch are dropped, not queued; a
            // purely sideways scroll has y of 0 and is ignored.
            if (touching_ || wheelStage_ != 0 || event.wheel.y == 0) break;
            wheelCentre_ = mouse_;
            // Two notches up give 1.15 squared, about 1.32, so the fingers move from 60 to about
            // 79 pixels from the centre; one notch down gives about 0.87 and 52 pixels.
            wheelSpread_ = std::pow(kPinchPerNotch, static_cast<float>(event.wheel.y));
            wheelStage_ = 3;
            break;
        case SDL_TEXTINPUT:
            input.textTyped(event.text.text);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            KeyCode key;
            // Auto-repeat is skipped, so a held key gives one press and one release. Unmapped keys
            // leave here before `key` is read.
            if (event.key.repeat || !keyCodeOf(event.key.keysym.sym, key)) break;
            if (event.type == SDL_KEYDOWN) {
                input.keyPressed(key);
            } else {
                input.keyReleased(key);
            }
            break;
        }
        default:
            break;
    }
}

void SdlWindow::pollEvents() {
    // One step of a wheel pinch per frame, so each phase is seen in its own frame.
    playWheelPinch();
    SDL_Event event;
    // Empties the queue each frame. The pinch step ran before this loop, so a notch read now puts
    // its fingers down on the next call.
    while (SDL_PollEvent(&event))
        handle(event);
}

#else

// Always fails in this build, so callers must cope with a null window.
std::unique_ptr<SdlWindow> SdlWindow::open(Runtime&, RenderSystem&, const std::string&,
                                           std::string* error) {
    if (error) *error = "cannot open a window: this build has no SDL2 backend";
    return nullptr;
}

// These stand in so that the class links without SDL; no window is ever opened, so there is
// nothing to release.
SdlWindow::~SdlWindow() = default;
void SdlWindow::present() {}
void SdlWindow::pollEvents() {}
void SdlWindow::handle(const SDL_Event&) {}

#endif

}  // namespace engine
