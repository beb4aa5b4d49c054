/*
 * Plays a package from the first checks to the final frame count. The folders are checked before a
 * runtime exists; then the host is filled in, the presentation and services are built, and the
 * first scene is loaded. The settings choose one of three loops: a tour, fixed steps, or real
 * time. All three look at the same stop flag and the host's quit request between frames, so a
 * frame that has begun is completed.
 */
#include "Player.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include "Presentation.h"
#include "assembly/Tour.h"
#include "core/config/Deployment.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneDocument.h"

namespace city::app {
namespace {

// A signal handler may portably write this type, and volatile makes the loops read it afresh
// before each frame.
volatile std::sig_atomic_t stopRequested = 0;

constexpr const char* kFirstScene = "scene.json";
constexpr const char* kLogFile = "cityclient.log";
constexpr const char* kBundleFolder = "StreamingAssets";
constexpr long kTourFrames = 60L * 60 * 10;  // ten minutes of game time

// The first variable that is set and not empty decides, in the usual locale order: LC_ALL
// overrides LC_MESSAGES, which overrides LANG.
engine::SystemLanguage language() {
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value && *value) return engine::Host::languageFromLocale(value);
    }
    return engine::SystemLanguage::English;
}

// Until stopped, or `frames` frames when given.
void runRealTime(engine::Runtime& runtime, std::optional<long> frames, Presentation& presentation) {
    using clock = std::chrono::steady_clock;
    // Pacing follows absolute deadlines, so time spent in a frame, or a sleep that ends a little
    // late, does not add up into drift.
    auto next = clock::now();
    for (long i = 0; (!frames || i < *frames) && !stopRequested && !runtime.host().quitRequested();
         ++i) {
        if (frames && i == *frames - 1) presentation.beforeLastFrame();
        runtime.loop().runFrame();
        // Worked out again after each frame, so a change of frame rate during play takes effect at
        // once.
        const auto period = std::chrono::duration_cast<clock::duration>(
            std::chrono::duration<double>(1.0 / runtime.host().effectiveFrameRate()));
        next += period;
        // At 50 frames per second the period is 20 ms. A 30 ms frame keeps the schedule, and the
        // next one starts without sleeping; after a 45 ms frame, 20 + 20 is less than 45 and the
        // deadline moves to now.
        const auto now = clock::now();
        // After a long frame, start pacing afresh instead of racing to catch up.
        if (next + period < now) next = now;
        std::this_thread::sleep_until(next);
    }
}

// Until the tour's last stop, at most `frames` frames. A held frame keeps game
// time still and gives the servers a moment to answer.
void runTour(engine::Runtime& runtime, long frames, Presentation& presentation) {
    Tour& tour = Tour::instance();
    constexpr auto kHeldPause = std::chrono::milliseconds(2);
    for (long i = 0; i < frames && !stopRequested && !runtime.host().quitRequested(); ++i) {
        // A held frame still uses up one of `frames`, so a server that never answers cannot keep
        // the tour going beyond its bound.
        const bool held = tour.takeHold();
        if (held) std::this_thread::sleep_for(kHeldPause);
        runtime.step(held ? 0.0 : 1.0 / runtime.host().effectiveFrameRate());
        // Taken after the step, so the picture shows its result, and before the finished() test,
        // so a picture due at the last stop is still written.
        if (auto shot = tour.takeShot()) presentation.capture(*shot);
        if (tour.finished()) return;
    }
}

// Steps without sleeping, each by a fixed share of a second. With zero frames, or when stopped
// early, beforeLastFrame() is not reached and Presentation::finish() decides whether to draw.
void runFrames(engine::Runtime& runtime, long frames, Presentation& presentation) {
    for (long i = 0; i < frames && !stopRequested && !runtime.host().quitRequested(); ++i) {
        if (i == frames - 1) presentation.beforeLastFrame();
        runtime.step(1.0 / runtime.host().effectiveFrameRate());
    }
}

}  // namespace

void Player::requestStop() {
    stopRequested = 1;
}

// Runs before the data directory and log are touched, so a refused package leaves nothing behind
// on disk. The tests go from general to specific, so that the message names the first thing wrong.
void Player::checkPackage() const {
    const auto& dir = settings_.packageFolder;
    if (!std::filesystem::exists(dir))
        throw PackageError("package directory '" + dir.string() + "' does not exist");
    if (!std::filesystem::is_directory(dir))
        throw PackageError("package '" + dir.string() + "' is not a folder");
    // A source folder holds bundles.json but not the bundles built from it.
    if (std::filesystem::exists(dir / "bundles.json") &&
        !std::filesystem::exists(dir / kBundleFolder)) {
        throw PackageError("'" + dir.string() +
                           "' is a package's source folder, not a built package (it has "
                           "bundles.json but no " +
                           kBundleFolder + "); run the built one, such as '" +
                           settings_.builtPackage.string() +
                           "', or build this one with cityclient-bundle build");
    }
    if (!std::filesystem::is_regular_file(dir / kFirstScene))
        throw PackageError("package '" + dir.string() + "' has no first scene (" + kFirstScene +
                           ")");
    // It is read when a server address is first wanted; a broken one is
    // refused now rather than found out in the middle of a game.
    const auto deployment = dir / Deployment::kFileName;
    if (std::filesystem::exists(deployment)) {
        try {
            // The result is dropped; only the exception matters here. A package without this file
            // is accepted.
            Deployment::load(deployment);
        } catch (const DeploymentError& e) {
            throw PackageError(std::string("invalid deployment file: ") + e.what());
        }
    }
}

void Player::prepareDataDirectory() const {
    std::error_code error;
    // Missing parents are created too, and a directory that already exists is no error. The second
    // test catches a path that exists as something else.
    std::filesystem::create_directories(settings_.dataDirectory, error);
    if (error || !std::filesystem::is_directory(settings_.dataDirectory)) {
        throw PackageError("cannot create the data directory '" + settings_.dataDirectory.string() +
                           "': " + (error ? error.message() : "not a directory"));
    }
}

void Player::prepareTourFolder() const {
    std::error_code error;
    // Dereferences the optional, so it may be called only when a tour is set, as run() does.
    std::filesystem::create_directories(*settings_.tour, error);
    if (error || !std::filesystem::is_directory(*settings_.tour)) {
        throw PackageError("cannot create the tour's folder '" + settings_.tour->string() +
                           "': " + (error ? error.message() : "not a directory"));
    }
}

long Player::run() {
    checkPackage();
    prepareDataDirectory();
    if (settings_.tour) prepareTourFolder();
    engine::log::setFile((settings_.dataDirectory / kLogFile).string());

    std::unique_ptr<engine::Clock> clock;
    // A tour is stepped even when paced is set, while 100 frames are stepped only without it.
    // Stepped runs leave the clock null and advance through runtime.step(); this choice must agree
    // with the choice of loop below.
    const bool stepped = settings_.tour || (settings_.frames && !settings_.paced);
    if (!stepped) clock = std::make_unique<engine::RealClock>();
    engine::Runtime runtime(std::move(clock));
    engine::Host& application = runtime.host();
    // The host is filled in before `prepare` is called, because services such as those of
    // prepareRun() read the data directory from it.
    application.setPackageFolder(settings_.packageFolder);
    application.setDataDirectory(settings_.dataDirectory);
    application.setLanguage(language());
    runtime.display().setSize(settings_.screenWidth, settings_.screenHeight);
    Presentation presentation(runtime, {settings_.window, settings_.screenshot, settings_.audio});
    // Declared after the runtime and the presentation, so the services are destroyed while both
    // still exist.
    std::shared_ptr<void> services;
    if (settings_.prepare) services = settings_.prepare(runtime);

    // Ended with the run, so a later run in this process starts afresh.
    struct TourScope {
        explicit TourScope(const std::optional<std::filesystem::path>& folder) {
            if (folder) Tour::instance().begin(*folder);
        }
        // Also runs when an exception leaves run(), and before the services are released.
        ~TourScope() { Tour::instance().end(); }
    } tourScope(settings_.tour);

    const auto scenePath = settings_.packageFolder / kFirstScene;
    size_t rootObjects = 0;
    // A DocumentError from reading the file or from building the scene becomes the PackageError
    // that run() promises.
    try {
        const auto document = engine::SceneDocument::load(scenePath);
        rootObjects = document.objects().size();
        runtime.scene().load(document, "scene");
    } catch (const engine::DocumentError& e) {
        throw PackageError(std::string("invalid first scene: ") + e.what());
    }
    // The document's own roots: objects kept across loads (the UI camera) are not its.
    engine::log::info("Loaded {} ({} root objects)", scenePath.string(), rootObjects);

    if (settings_.tour) {
        runTour(runtime, settings_.frames.value_or(kTourFrames), presentation);
        // A stop or quit request before the last stop ends up here too, so an interrupted tour
        // counts as a failure.
        if (!Tour::instance().finished())
            throw PackageError("the tour did not reach its last stop in " +
                               std::to_string(runtime.frameTime().frame()) + " frames (" +
                               std::to_string(Tour::instance().shots()) + " pictures written to " +
                               settings_.tour->string() + ")");
        engine::log::info("Tour: {} pictures in {}", Tour::instance().shots(),
                          settings_.tour->string());
    } else if (settings_.frames && !settings_.paced) {
        runFrames(runtime, *settings_.frames, presentation);
    } else {
        runRealTime(runtime, settings_.frames, presentation);
    }
    // finish() may still draw a frame after this, so the render layer has to outlive quit().
    runtime.quit();
    presentation.finish();
    // Read from the runtime, since a loop can end before its requested count.
    const long frames = static_cast<long>(runtime.frameTime().frame());
    engine::log::info("Stopped after {} frames", frames);
    return frames;
}

}  // namespace city::app
