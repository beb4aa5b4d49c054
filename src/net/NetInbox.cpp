/*
 * Moves connection changes, server messages and socket pairs from the threads that queue them to
 * the one that drains them, through two lanes with a mutex each. A push stamps its entry with the
 * current generation. A drain swaps the whole lane out and delivers with no lock held, so a
 * callback may push or drop again without deadlock. Dropping the server lane also raises the
 * generation, which reaches entries a drain has already swapped out.
 */
#include "net/NetInbox.h"

#include <exception>
#include <string>

#include "engine/scene/Log.h"
#include "net/ByteBuffer.h"

namespace Mina {

NetInbox& NetInbox::instance() {
    static NetInbox inbox;
    return inbox;
}

void NetInbox::push(Lane& lane, Entry&& entry) {
    std::lock_guard guard(lane.lock);
    // Stamped under the lane's lock, which dropServerEvents also holds while it raises the
    // generation: a server entry is either queued before the drop and swept out, or carries the
    // new number and survives.
    entry.generation = generation_.load(std::memory_order_relaxed);
    lane.entries.push_back(std::move(entry));
}

void NetInbox::pushStatus(bool success) {
    Entry entry;
    entry.kind = Entry::Kind::Status;
    entry.success = success;
    push(server_, std::move(entry));
}

void NetInbox::pushMessages(std::span<const MessageArgs> messages,
                            std::shared_ptr<const void> block) {
    if (messages.empty()) return;
    Entry entry;
    entry.kind = Entry::Kind::Messages;
    entry.messages = messages;
    entry.block = std::move(block);
    push(server_, std::move(entry));
}

void NetInbox::pushSocket(int code, std::shared_ptr<city::ByteBuffer> buffer) {
    Entry entry;
    entry.kind = Entry::Kind::Socket;
    entry.code = code;
    entry.buffer = std::move(buffer);
    push(socket_, std::move(entry));
}

std::deque<NetInbox::Entry> NetInbox::take(Lane& lane) {
    std::deque<Entry> taken;
    std::lock_guard guard(lane.lock);
    taken.swap(lane.entries);
    return taken;
}

void NetInbox::dropServerEvents() {
    std::deque<Entry> dropped;
    {
        std::lock_guard guard(server_.lock);
        // An entry stamped 4 that a drain already holds stops matching once this makes the
        // generation 5.
        generation_.fetch_add(1, std::memory_order_relaxed);
        dropped.swap(server_.entries);
    }
    // Released outside the lock.
}

void NetInbox::dropSocketEvents() {
    take(socket_);  // released outside the lock
}

void NetInbox::clear() {
    dropServerEvents();
    dropSocketEvents();
}

bool NetInbox::current(const Entry& entry) const {
    return entry.generation == generation_.load(std::memory_order_relaxed);
}

void NetInbox::drainServer(InboxSink& sink) {
    // The swapped-out deque lives until the loop ends, so the blocks behind the payload views
    // outlast their delivery.
    for (const Entry& entry : take(server_))
        if (current(entry)) deliver(sink, entry);
}

void NetInbox::drainSocket(InboxSink& sink) {
    // No generation check: a server drop must not cancel these, and pairs already swapped out are
    // delivered even after dropSocketEvents.
    for (const Entry& entry : take(socket_))
        deliver(sink, entry);
}

void NetInbox::logFailure(const char* event, const char* what) {
    engine::log::error(std::string("Event::processOutEvents: event=") + event + "\n" + what);
}

namespace {

// Without this an exception would end the drain loop and lose the entries left in the swapped-out
// deque.
template <class F>
void guarded(const char* event, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        NetInbox::logFailure(event, e.what());
    } catch (...) {
        NetInbox::logFailure(event, "unknown error");
    }
}

}  // namespace

void InboxSink::onServerMessages(std::span<const MessageArgs> messages, const Liveness& live) {
    for (const MessageArgs& m : messages) {
        // Asked before each message: a reset during the second of five lets that one finish and
        // skips the other three.
        if (!live()) return;
        guarded("onEventBackFromServer",
                [&] { onServerMessage(m.eventType, m.netCall, ByteView(m.data, m.size)); });
    }
}

void NetInbox::deliver(InboxSink& sink, const Entry& entry) {
    switch (entry.kind) {
        case Entry::Kind::Status:
            return guarded("onConnectStatus", [&] { sink.onConnectStatus(entry.success); });
        case Entry::Kind::Socket:
            return guarded("OnSocket", [&] { sink.onSocket(entry.code, entry.buffer); });
        case Entry::Kind::Messages:
            // A reset on the I/O thread ends the delivery of what it dropped.
            return guarded("onEventBackFromServer", [&] {
                sink.onServerMessages(entry.messages, Liveness(generation_, entry.generation));
            });
    }
}

bool NetInbox::takeSocket(int& code, std::shared_ptr<city::ByteBuffer>& buffer) {
    Entry entry;
    {
        std::lock_guard guard(socket_.lock);
        if (socket_.entries.empty()) return false;
        entry = std::move(socket_.entries.front());
        socket_.entries.pop_front();
    }
    // Assigned after the unlock, so releasing the caller's previous buffer doesn't hold up pushes;
    // both outputs stay untouched when the lane is empty.
    code = entry.code;
    buffer = std::move(entry.buffer);
    return true;
}

std::size_t NetInbox::pendingSocket() const {
    std::lock_guard guard(socket_.lock);
    return socket_.entries.size();
}

std::size_t NetInbox::pending() const {
    // Counted before server_.lock is taken, so the two lane locks are never held together; the sum
    // is not a single snapshot.
    std::size_t socket = pendingSocket();
    std::lock_guard guard(server_.lock);
    return server_.entries.size() + socket;
}

}  // namespace Mina
