#pragma once

#include <memory>
#include <string>

#include <glm/vec2.hpp>

#include "engine/scene/PlayerLoop.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
union SDL_Event;

namespace engine {

class RenderSystem;
class Runtime;

// A desktop window of the runtime's screen size showing every rendered
// frame. Its events feed the runtime: the left mouse button is touch 0
// (Ctrl + drag adds touch 1 mirrored about the window centre, and the wheel
// plays a short pinch), keys and typed text reach the input, focus and minimising raise the
// application's focus and pause events, and closing asks the application to quit.
class SdlWindow {
public:
    // None, with `error` set, when there is no display or SDL was not built.
    static std::unique_ptr<SdlWindow> open(Runtime& runtime, RenderSystem& render,
                                           const std::string& title, std::string* error);
    ~SdlWindow();
    SdlWindow(const SdlWindow&) = delete;
    SdlWindow& operator=(const SdlWindow&) = delete;

    // Shows the screen image now (also run at the Render stage).
    void present();
    // Hands pending events to the runtime (also run at the end of each frame).
    void pollEvents();
    void handle(const SDL_Event& event);
    long long presentedFrames() const { return presented_; }

private:
    SdlWindow(Runtime& runtime, RenderSystem& render) : runtime_(runtime), render_(render) {}

    glm::vec2 toScreen(int x, int y) const;
    glm::vec2 mirrored(glm::vec2 p) const;
    void playWheelPinch();

    Runtime& runtime_;
    RenderSystem& render_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int textureWidth_ = 0, textureHeight_ = 0;
    PlayerLoop::SystemId presentSystem_ = 0;
    PlayerLoop::SystemId eventSystem_ = 0;
    bool touching_ = false;
    bool twoFingers_ = false;
    int wheelStage_ = 0;  // frames left of a wheel pinch
    float wheelSpread_ = 1.0f;
    glm::vec2 wheelCentre_{0.0f};
    glm::vec2 mouse_{0.0f};
    long long presented_ = 0;
};

}  // namespace engine
