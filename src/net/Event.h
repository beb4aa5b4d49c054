#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "net/EventArgs.h"
#include "net/EventTarget.h"

namespace Mina {

// Hand-over point between the network threads and the main thread. Any thread
// fires named events; the main thread drains them and calls the listeners in
// firing order. "out" carries network results to the game, "in" the other way.
// Each direction has its own lock; listeners always run with no lock held.
class Event {
public:
    // A listener: the target, the operation's name and the operation itself.
    struct Pair {
        std::shared_ptr<EventTarget::Anchor> obj;
        std::string funcname;
        EventTarget::Method method;
    };
    // A fired event waiting for delivery: its listener and the firing's
    // arguments, both kept alive by the firing they came from.
    struct EventObj {
        std::shared_ptr<const void> keep;
        const Pair* info = nullptr;
        const EventArgs* args = nullptr;
    };

    static bool registerOut(std::string_view eventname, EventTarget& obj,
                            std::string_view funcname);
    static bool registerIn(std::string_view eventname, EventTarget& obj, std::string_view funcname);
    // The same with the operation given, nothing looked up by name; `funcname`
    // names it in log texts and for deregistering.
    static bool registerOut(std::string_view eventname, EventTarget& obj, std::string_view funcname,
                            EventTarget::Method method);
    static bool registerIn(std::string_view eventname, EventTarget& obj, std::string_view funcname,
                           EventTarget::Method method);
    static bool deregisterOut(std::string_view eventname, const EventTarget& obj,
                              std::string_view funcname);
    static bool deregisterIn(std::string_view eventname, const EventTarget& obj,
                             std::string_view funcname);
    static bool deregisterOut(const EventTarget& obj);
    static bool deregisterIn(const EventTarget& obj);
    static bool hasRegisterOut(std::string_view eventname);
    static bool hasRegisterIn(std::string_view eventname);

    static void fireOut(std::string_view eventname, EventArgs args = {});
    static void fireIn(std::string_view eventname, EventArgs args = {});
    static void fireAll(std::string_view eventname, EventArgs args = {});

    // Main thread only.
    static void processOutEvents();
    static void processInEvents();

    static void clearFiredEvents();
    static void clear();

    static void pause();
    static void resume();
    static bool isPause();

    // Takes and releases a lock tied to an arbitrary object's address.
    // Re-entrant on the same thread.
    static void monitor_Enter(const void* obj);
    static void monitor_Exit(const void* obj);
};

}  // namespace Mina
