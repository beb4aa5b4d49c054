/*
 * Pumps a WebClient from a runtime's loop and tracks which system is current. A new system takes
 * the place of the current one and, if it is still current when destroyed, gives the place back.
 * current() and send() throw when there is none.
 */
#include "engine/web/WebSystem.h"

#include "engine/scene/Runtime.h"

#include <stdexcept>

namespace engine {
namespace {

WebSystem* currentSystem = nullptr;

}  // namespace

WebSystem::WebSystem(Runtime& runtime)
    : runtime_(runtime),
      system_(runtime.loop().addSystem(Stage::EarlyUpdate, [this] { client_.pump(); })),
      previous_(currentSystem) {
    currentSystem = this;
}

WebSystem::~WebSystem() {
    // The callback captures this and pumps client_, so it has to be gone before the members are
    // destroyed.
    runtime_.loop().removeSystem(system_);
    if (currentSystem == this) currentSystem = previous_;
}

WebSystem& WebSystem::current() {
    if (!currentSystem) throw std::logic_error("no web system is running");
    return *currentSystem;
}

WebSystem* WebSystem::currentOrNull() {
    return currentSystem;
}

WebRequestPtr WebSystem::send(WebRequestPtr request) {
    return current().client().send(std::move(request));
}

}  // namespace engine
