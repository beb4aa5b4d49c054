/*
 * Builds the render, audio and UI layers over a runtime and writes frames as PNG pictures. A final
 * screenshot takes two steps that share a frame count: beforeLastFrame() turns drawing on and
 * notes the count, and finish() draws a frame itself if the count has not moved. capture() depends
 * on neither and draws each time.
 */
#include "Presentation.h"

#include <unistd.h>

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/gui/Stage.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/SdlWindow.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace city::app {
namespace {

// A screenshot that cannot be written fails the run before its first frame.
void checkWritable(const std::filesystem::path& file) {
    namespace fs = std::filesystem;
    // With an error code, a path that cannot be examined counts as no directory instead of
    // throwing a filesystem error.
    std::error_code error;
    // A bare "shot.png" has an empty parent, so the current folder is tested.
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    std::string why;
    if (fs::is_directory(file, error)) {
        why = "it is a directory";
    } else if (!fs::is_directory(folder, error)) {
        why = "the folder " + folder.string() + " does not exist";
    } else if (::access(folder.c_str(), W_OK) != 0) {
        why = "the folder " + folder.string() + " is not writable";
    }
    if (!why.empty())
        throw PresentationError("screenshot: cannot write '" + file.string() + "': " + why);
}

}  // namespace

Presentation::Presentation(engine::Runtime& runtime, Options options)
    : runtime_(runtime), options_(std::move(options)) {
    if (options_.screenshot) checkWritable(*options_.screenshot);
    render_ = std::make_unique<engine::RenderSystem>(runtime);
    std::unique_ptr<engine::AudioBackend> backend;
    std::string error;
    if (options_.window) {
        // The window is given the render layer, which therefore has to be made first.
        window_ = engine::SdlWindow::open(runtime, *render_, "cityclient", &error);
        if (!window_) throw PresentationError(error);
    }
    // A window asks for sound but runs without it; only an explicit audio request makes a failure
    // fatal. A null backend means silence.
    if (options_.window || options_.audio) {
        backend = engine::SdlAudioBackend::open(engine::AudioSystem::kOutputRate, &error);
        if (!backend && options_.audio) throw PresentationError("audio: " + error);
        if (!backend) engine::log::warning("No audio output ({}); playing silently", error);
    }
    audio_ = std::make_unique<engine::AudioSystem>(runtime, std::move(backend));
    // After the render layer: the UI draws over the cameras through its overlay.
    stage_ = std::make_unique<engine::gui::Stage>(runtime);
}

Presentation::~Presentation() {
    // The stage draws through the render layer and the window refers to it, so both go before it.
    stage_.reset();
    window_.reset();
    audio_.reset();
    render_.reset();
}

void Presentation::beforeLastFrame() {
    if (!options_.screenshot) return;
    render_->setRenderEveryFrame(true);
    // If 12 frames were drawn so far, finish() draws another only while the count is still 12.
    // Runs that never come here compare with 0.
    renderedBefore_ = render_->renderedFrames();
}

void Presentation::finish() {
    if (!options_.screenshot) return;
    // Headless real-time runs and empty fixed runs have drawn nothing yet.
    if (render_->renderedFrames() == renderedBefore_) render_->renderFrame();
    std::string error;
    if (!engine::ScreenCapture::writePng(*render_, *options_.screenshot, &error))
        throw PresentationError("screenshot: " + error);
    engine::log::info("Screenshot written to {}", options_.screenshot->string());
}

void Presentation::capture(const std::filesystem::path& file) {
    render_->renderFrame();
    std::string error;
    if (!engine::ScreenCapture::writePng(*render_, file, &error))
        throw PresentationError("tour: " + error);
    engine::log::info("Tour: wrote {}", file.string());
}

}  // namespace city::app
