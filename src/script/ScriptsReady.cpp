/*
 * Holds one shared round for the whole program: announce completes it, renew swaps in a fresh one,
 * and then awaits it before running an action.
 */
#include "script/ScriptsReady.h"

namespace city {
namespace {

std::shared_ptr<ScriptsReady>& round() {
    static auto current = std::make_shared<ScriptsReady>();
    return current;
}

}  // namespace

std::shared_ptr<ScriptsReady> ScriptsReady::current() {
    return round();
}

void ScriptsReady::announce() {
    if (!round()->done()) round()->complete();
}

void ScriptsReady::renew() {
    // A pending round stays, so routines already awaiting it are still released by the next
    // announce.
    if (round()->done()) round() = std::make_shared<ScriptsReady>();
}

engine::Routine ScriptsReady::then(std::function<void()> action) {
    co_await current();
    action();
}

}  // namespace city
