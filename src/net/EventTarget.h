#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "net/EventArgs.h"

namespace Mina {

// An object that can listen on the event queue. Its operations are given at
// registration or found by name once, then. Listeners and queued events hold the target only
// through its anchor, so a target that ends before a queued event is delivered
// is skipped instead of called.
class EventTarget {
public:
    using Method = std::function<void(EventTarget&, const EventArgs&)>;

    struct Anchor {
        std::atomic<EventTarget*> target;
    };

    EventTarget();
    virtual ~EventTarget();
    EventTarget(const EventTarget&) = delete;
    EventTarget& operator=(const EventTarget&) = delete;

    // The operation named `name`, or an empty function when the target has none
    // (targets that hand their operations over at registration offer none).
    virtual Method findEventMethod(std::string_view name) const;
    // How the target is named in log texts.
    virtual std::string eventTargetText() const;

    const std::shared_ptr<Anchor>& eventAnchor() const { return anchor_; }

protected:
    // Adapts a call on the concrete type to a method of the queue.
    template <class T, class F>
    static Method method(F call) {
        return [call](EventTarget& target, const EventArgs& args) {
            call(static_cast<T&>(target), args);
        };
    }

private:
    std::shared_ptr<Anchor> anchor_;
};

}  // namespace Mina
