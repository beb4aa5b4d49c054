#pragma once

#include <memory>
#include <optional>

namespace engine {
class Runtime;
}

namespace city::app {

// What the system adds to the engine for `run` and `script`.
struct CityOptions {
    // Run as Android, the shell reporting this channel code.
    std::optional<int> emulateAndroid;
};

// Registers every component type of the system (idempotent).
void registerCityTypes();

// Readies a runtime for `run` before its first scene loads; the returned
// services (tween runner, gesture hub, physics world, settings store) live until the
// runtime ends.
std::shared_ptr<void> prepareRun(engine::Runtime& runtime, const CityOptions& options);

// Adds the system's bindings, settings and options to `script` runs and to
// the API dump. Without start-up, the emulated shell's channel is taken at once.
void extendScripts(const CityOptions& options);

}  // namespace city::app
