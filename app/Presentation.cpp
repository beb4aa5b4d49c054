#include "Presentation.h"

#include <string>

#include "engine/audio/AudioSystem.h"
#include "engine/audio/SdlAudioBackend.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/ScreenCapture.h"
#include "engine/render/SdlWindow.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace city::app {

Presentation::Presentation(engine::Runtime& runtime, Options options)
    : runtime_(runtime), options_(std::move(options)) {
    render_ = std::make_unique<engine::RenderSystem>(runtime);
    std::unique_ptr<engine::AudioBackend> backend;
    if (options_.window) {
        std::string error;
        window_ = engine::SdlWindow::open(runtime, *render_, "cityclient", &error);
        if (!window_) throw PresentationError(error);
        backend = engine::SdlAudioBackend::open(engine::AudioSystem::kOutputRate, &error);
        if (!backend) engine::log::warning("No audio output ({}); playing silently", error);
    }
    audio_ = std::make_unique<engine::AudioSystem>(runtime, std::move(backend));
}

Presentation::~Presentation() {
    window_.reset();
    audio_.reset();
    render_.reset();
}

void Presentation::beforeLastFrame() {
    if (!options_.screenshot) return;
    render_->setRenderEveryFrame(true);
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

}  // namespace city::app
