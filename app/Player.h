#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

namespace engine {
class Runtime;
}

namespace city::app {

struct PlayerSettings {
    std::filesystem::path packageFolder;
    // The built package to point at when given a package's source folder.
    std::filesystem::path builtPackage;
    std::filesystem::path dataDirectory;
    std::optional<long> frames;  // exactly this many frames on the stepped clock
    bool paced = false;          // run those frames in real time at the frame rate
    int screenWidth = 1920;
    int screenHeight = 1080;
    bool window = false;                              // show the frames in an SDL2 window
    std::optional<std::filesystem::path> screenshot;  // PNG of the last frame
    // Plays the game's scripted tour on the stepped clock, one PNG per stop
    // into this folder; `frames` then bounds it.
    std::optional<std::filesystem::path> tour;
    bool audio = false;  // SDL2 audio even without a window
    // Readies the runtime before the first scene loads (types, services); what
    // it returns is kept until the runtime ends.
    std::function<std::shared_ptr<void>(engine::Runtime&)> prepare;
};

// A package that cannot be played (missing, unreadable, malformed).
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Plays a package: loads its first scene and runs the player loop until the
// frame count is reached, the application quits, or a stop is requested.
class Player {
public:
    explicit Player(PlayerSettings settings) : settings_(std::move(settings)) {}

    // Returns the number of frames run. Throws PackageError.
    long run();

    // Async-signal-safe: asks the running loop to end after its frame.
    static void requestStop();

private:
    void checkPackage() const;
    void prepareDataDirectory() const;
    void prepareTourFolder() const;

    PlayerSettings settings_;
};

}  // namespace city::app
