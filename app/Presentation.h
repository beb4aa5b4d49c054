#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>

namespace engine {
class AudioSystem;
class RenderSystem;
class Runtime;
class SdlWindow;
namespace gui {
class Stage;
}
}  // namespace engine

namespace city::app {

// A window, screenshot or audio output the player was asked for and cannot provide.
class PresentationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a person sees and hears of a run: the render and audio layers, and
// either an SDL2 window (with SDL2 audio) or the headless backends.
class Presentation {
public:
    struct Options {
        bool window = false;
        std::optional<std::filesystem::path> screenshot;
        // SDL2 audio without a window too; failing to open it fails the run.
        bool audio = false;
    };

    // Throws PresentationError when a window or audio output is asked for and
    // none can open.
    Presentation(engine::Runtime& runtime, Options options);
    ~Presentation();

    // Called before the last frame of a fixed-frame run, so that frame is drawn.
    void beforeLastFrame();
    // Writes the screenshot, drawing a frame first when none was drawn since
    // the scene last changed. Throws PresentationError when it cannot be written.
    void finish();
    // Draws the frame as it stands and writes it as PNG. Throws PresentationError.
    void capture(const std::filesystem::path& file);

private:
    engine::Runtime& runtime_;
    Options options_;
    std::unique_ptr<engine::RenderSystem> render_;
    std::unique_ptr<engine::AudioSystem> audio_;
    std::unique_ptr<engine::gui::Stage> stage_;
    std::unique_ptr<engine::SdlWindow> window_;
    long long renderedBefore_ = 0;
};

}  // namespace city::app
