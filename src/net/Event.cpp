/*
 * Queues named events and calls their listeners later. Each direction has its own listener table,
 * a list of fired events and a list being delivered, all under one lock. A firing copies the
 * current listener list and queues one entry for each listener; a drain moves those entries to the
 * delivery list and calls them one at a time with the lock released. Separately, a table hands out
 * re-entrant locks keyed by address and counts their users, so that an unused lock is removed.
 */
#include "net/Event.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "engine/scene/Log.h"

namespace Mina {
namespace {

// Together with std::equal_to<>, the marker below lets the table be searched by string_view, so a
// lookup builds no std::string for its key.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
};

using Listeners = std::vector<std::shared_ptr<const Event::Pair>>;

struct Direction {
    Direction(const char* fire, const char* process) : fireText(fire), processText(process) {}

    const char* fireText;     // "Event::fireOut: event("
    const char* processText;  // "Event::processOutEvents: event="
    std::mutex lock;
    std::unordered_map<std::string, Listeners, NameHash, std::equal_to<>> events;
    std::deque<Event::EventObj> firedEvents;
    std::deque<Event::EventObj> doingEvents;
};

Direction& outDirection() {
    static Direction d{"Event::fireOut: event(", "Event::processOutEvents: event="};
    return d;
}

Direction& inDirection() {
    static Direction d{"Event::fireIn: event(", "Event::processInEvents: event="};
    return d;
}

std::atomic<bool>& pausedOut() {
    static std::atomic<bool> paused{false};
    return paused;
}

bool sameListener(const Event::Pair& pair, const EventTarget& obj, std::string_view funcname) {
    return pair.obj == obj.eventAnchor() && pair.funcname == funcname;
}

bool deregisterOne(Direction& d, std::string_view eventname, const EventTarget& obj,
                   std::string_view funcname) {
    std::lock_guard guard(d.lock);
    auto it = d.events.find(eventname);
    if (it == d.events.end()) return false;
    Listeners& list = it->second;
    for (auto entry = list.begin(); entry != list.end(); ++entry) {
        if (sameListener(**entry, obj, funcname)) {
            list.erase(entry);
            return true;
        }
    }
    return false;
}

bool deregisterAll(Direction& d, const EventTarget& obj) {
    std::lock_guard guard(d.lock);
    for (auto& [name, list] : d.events)
        std::erase_if(list, [&](const auto& pair) { return pair->obj == obj.eventAnchor(); });
    return true;
}

// An earlier entry of the same target and operation is dropped first, so registering twice still
// gives one call for each firing, now placed behind the other listeners. That removal locks by
// itself, hence before the guard here.
bool registerListener(Direction& d, std::string_view eventname, EventTarget& obj,
                      std::string_view funcname, EventTarget::Method method) {
    deregisterOne(d, eventname, obj, funcname);
    if (!method) {
        engine::log::error("Event::register: " + obj.eventTargetText() + " not found method[" +
                           std::string(funcname) + "]");
        return false;
    }
    auto pair = std::make_shared<const Event::Pair>(
        Event::Pair{obj.eventAnchor(), std::string(funcname), std::move(method)});
    std::lock_guard guard(d.lock);
    auto it = d.events.find(eventname);
    if (it == d.events.end()) it = d.events.emplace(std::string(eventname), Listeners{}).first;
    it->second.push_back(std::move(pair));
    return true;
}

// True also for a name whose listeners have all gone, since only clear() removes names. Firing
// such a name queues nothing and logs no warning.
bool hasRegister(Direction& d, std::string_view eventname) {
    std::lock_guard guard(d.lock);
    return d.events.find(eventname) != d.events.end();
}

// What one firing keeps alive until its last event is delivered or dropped.
struct Firing {
    Listeners listeners;
    EventArgs args;
};

// The list is copied under the lock, so a listener deregistered afterwards is still called for
// this event if its target lives. With three listeners, three entries share one Firing: `keep`
// owns it and the raw pointers lead into it.
void fire(Direction& d, std::string_view eventname, EventArgs&& args) {
    auto firing = std::make_shared<Firing>();
    firing->args = std::move(args);
    std::unique_lock guard(d.lock);
    auto it = d.events.find(eventname);
    if (it == d.events.end()) {
        guard.unlock();
        engine::log::warning(d.fireText + std::string(eventname) + ") not found!");
        return;
    }
    firing->listeners = it->second;
    std::shared_ptr<const void> keep = firing;
    for (const auto& pair : firing->listeners)
        d.firedEvents.push_back({keep, pair.get(), &firing->args});
}

// Runs without the direction's lock. An exception ends only this listener's call: it is logged
// with the operation's name and the drain goes on.
void deliver(Direction& d, const Event::EventObj& event) {
    if (!event.info) return;  // already taken by an outer drain
    EventTarget* target = event.info->obj->target.load();
    if (!target) return;  // the listener ended after the event was fired
    try {
        event.info->method(*target, *event.args);
    } catch (const std::exception& e) {
        engine::log::error(d.processText + event.info->funcname + "\n" + e.what());
    } catch (...) {
        engine::log::error(d.processText + event.info->funcname + "\nunknown error");
    }
}

void process(Direction& d, bool honourPause) {
    {
        std::lock_guard guard(d.lock);
        // Events left by a paused drain are older, so new ones go behind them; with none left,
        // swapping the deques avoids moving each event.
        if (d.doingEvents.empty()) {
            d.doingEvents.swap(d.firedEvents);
        } else {
            for (auto& event : d.firedEvents)
                d.doingEvents.push_back(std::move(event));
            d.firedEvents.clear();
        }
    }
    // Each look at the first event and each removal happen under the lock
    // (another thread may clear the list between deliveries); the removal of
    // one event and the look at the next share a hold of it.
    Event::EventObj event;
    // Declared after `event`, so on return the lock is released before the last event is
    // destroyed.
    std::unique_lock guard(d.lock);
    for (bool delivered = false;; delivered = true) {
        // clearQueued() may have emptied the list during the call. The removal comes before the
        // pause test, so an event whose listener paused the queue is not delivered again after
        // resume().
        if (delivered && !d.doingEvents.empty()) d.doingEvents.pop_front();
        if (honourPause && pausedOut().load()) return;
        if (d.doingEvents.empty()) return;
        // Taken out but left in place: it is removed only after its call.
        Event::EventObj next = std::move(d.doingEvents.front());
        guard.unlock();
        // Releases the previous event while unlocked; if it was the last of its firing, the
        // arguments are destroyed here.
        event = std::move(next);
        deliver(d, event);
        guard.lock();
    }
}

void clearQueued(Direction& d) {
    std::deque<Event::EventObj> fired, doing;
    {
        std::lock_guard guard(d.lock);
        fired.swap(d.firedEvents);
        doing.swap(d.doingEvents);
    }
    // The events are released outside the lock.
}

// `users` counts enters not yet matched by an exit, waiting threads included, and is guarded by
// the table's lock, not by `mutex`.
struct Monitor {
    std::recursive_mutex mutex;
    int users = 0;
};

struct MonitorTable {
    std::mutex lock;
    std::unordered_map<const void*, std::unique_ptr<Monitor>> monitors;
};

MonitorTable& monitors() {
    static MonitorTable table;
    return table;
}

}  // namespace

bool Event::registerOut(std::string_view eventname, EventTarget& obj, std::string_view funcname) {
    return registerListener(outDirection(), eventname, obj, funcname,
                            obj.findEventMethod(funcname));
}

bool Event::registerIn(std::string_view eventname, EventTarget& obj, std::string_view funcname) {
    return registerListener(inDirection(), eventname, obj, funcname, obj.findEventMethod(funcname));
}

bool Event::registerOut(std::string_view eventname, EventTarget& obj, std::string_view funcname,
                        EventTarget::Method method) {
    return registerListener(outDirection(), eventname, obj, funcname, std::move(method));
}

bool Event::registerIn(std::string_view eventname, EventTarget& obj, std::string_view funcname,
                       EventTarget::Method method) {
    return registerListener(inDirection(), eventname, obj, funcname, std::move(method));
}

bool Event::deregisterOut(std::string_view eventname, const EventTarget& obj,
                          std::string_view funcname) {
    return deregisterOne(outDirection(), eventname, obj, funcname);
}

bool Event::deregisterIn(std::string_view eventname, const EventTarget& obj,
                         std::string_view funcname) {
    return deregisterOne(inDirection(), eventname, obj, funcname);
}

bool Event::deregisterOut(const EventTarget& obj) {
    return deregisterAll(outDirection(), obj);
}

bool Event::deregisterIn(const EventTarget& obj) {
    return deregisterAll(inDirection(), obj);
}

bool Event::hasRegisterOut(std::string_view eventname) {
    return hasRegister(outDirection(), eventname);
}

bool Event::hasRegisterIn(std::string_view eventname) {
    return hasRegister(inDirection(), eventname);
}

void Event::fireOut(std::string_view eventname, EventArgs args) {
    fire(outDirection(), eventname, std::move(args));
}

void Event::fireIn(std::string_view eventname, EventArgs args) {
    fire(inDirection(), eventname, std::move(args));
}

void Event::fireAll(std::string_view eventname, EventArgs args) {
    fireIn(eventname, args);
    fireOut(eventname, std::move(args));
}

void Event::processOutEvents() {
    process(outDirection(), true);
}

void Event::processInEvents() {
    process(inDirection(), false);
}

// Also lifts a pause, so the next out drain is not held back. A listener call already running is
// not interrupted.
void Event::clearFiredEvents() {
    clearQueued(outDirection());
    clearQueued(inDirection());
    pausedOut() = false;
}

// Forgets listeners and names but not queued events: each still holds its listener through its
// firing and can be delivered.
void Event::clear() {
    for (Direction* d : {&outDirection(), &inDirection()}) {
        std::lock_guard guard(d->lock);
        d->events.clear();
    }
}

void Event::pause() {
    pausedOut() = true;
}

void Event::resume() {
    pausedOut() = false;
}

bool Event::isPause() {
    return pausedOut();
}

void Event::monitor_Enter(const void* obj) {
    MonitorTable& table = monitors();
    Monitor* monitor;
    {
        std::lock_guard guard(table.lock);
        auto& slot = table.monitors[obj];
        if (!slot) slot = std::make_unique<Monitor>();
        // Counted before waiting, so an exit on another thread cannot remove the lock this thread
        // is about to take.
        ++slot->users;
        monitor = slot.get();
    }
    // Waits outside the table's lock; a waiter holding that one would keep the owner from getting
    // through monitor_Exit().
    monitor->mutex.lock();
}

// Must run on the thread that entered, once for each enter. If one thread holds the lock and
// another waits, `users` is 2: the first exit leaves 1, the second reaches 0 and removes the
// entry.
void Event::monitor_Exit(const void* obj) {
    MonitorTable& table = monitors();
    std::lock_guard guard(table.lock);
    auto it = table.monitors.find(obj);
    if (it == table.monitors.end()) return;
    it->second->mutex.unlock();
    if (--it->second->users == 0) table.monitors.erase(it);
}

}  // namespace Mina
