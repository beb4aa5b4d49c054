#pragma once

#include "engine/scene/PlayerLoop.h"
#include "engine/web/WebClient.h"

namespace engine {

class Runtime;

// The web client of a runtime. Transfers are handed to the main thread at the
// start of every frame (EarlyUpdate), so a routine awaiting a request resumes
// in the frame its request completed. Created after the Runtime by the app and
// by tests; current() finds the latest live one.
class WebSystem {
public:
    explicit WebSystem(Runtime& runtime);
    ~WebSystem();
    WebSystem(const WebSystem&) = delete;
    WebSystem& operator=(const WebSystem&) = delete;

    static WebSystem& current();
    static WebSystem* currentOrNull();

    WebClient& client() { return client_; }
    // Sends through the current system.
    static WebRequestPtr send(WebRequestPtr request);

private:
    Runtime& runtime_;
    WebClient client_;
    PlayerLoop::SystemId system_;
    WebSystem* previous_;
};

}  // namespace engine
