/*
 * Ties a listener's lifetime to the event queue through an anchor that points back at the target
 * while it lives.
 */
#include "net/EventTarget.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

#include "net/Event.h"

namespace Mina {

EventTarget::EventTarget() : anchor_(std::make_shared<Anchor>()) {
    anchor_->target = this;
}

EventTarget::~EventTarget() {
    // Cleared before deregistering: events already queued keep their own listener entries, and
    // only the null target makes delivery skip them.
    anchor_->target = nullptr;
    Event::deregisterOut(*this);
    Event::deregisterIn(*this);
}

EventTarget::Method EventTarget::findEventMethod(std::string_view) const {
    return {};
}

std::string EventTarget::eventTargetText() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    char* plain = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string text = status == 0 && plain ? plain : mangled;
    std::free(plain);
    return text;
}

}  // namespace Mina
