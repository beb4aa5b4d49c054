#pragma once

namespace city {

// Makes the whole system available to a runtime: every component type in the
// type registry, every class for scripts, and the game manager's services.
// Idempotent; the app and the tests call it before loading a scene.
class GameApp {
public:
    static void install();
};

}  // namespace city
