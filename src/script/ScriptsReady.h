#pragma once

#include <functional>
#include <memory>

#include "engine/scene/PendingOperation.h"
#include "engine/scene/Routine.h"

namespace city {

// Done once the script host's interpreter is up with every script bundle.
// Script components of the first scene wake before that and await it; a
// closed host starts a new round for the next interpreter.
class ScriptsReady : public engine::PendingOperation {
public:
    // The current round.
    static std::shared_ptr<ScriptsReady> current();
    // Completes the current round (once; later calls do nothing).
    static void announce();
    // A new, pending round once the current one is done.
    static void renew();
    // Awaits the current round, then runs `then`; owned by a component, it
    // ends unrun with that component's object.
    static engine::Routine then(std::function<void()> action);
};

}  // namespace city
