#include "net/NetInbox.h"

#include <algorithm>
#include <exception>
#include <string>

#include "engine/scene/Log.h"
#include "net/ByteBuffer.h"

namespace Mina {

NetInbox& NetInbox::instance() {
    static NetInbox inbox;
    return inbox;
}

void NetInbox::push(Entry&& entry) {
    std::lock_guard guard(lock_);
    entry.generation = generation_.load(std::memory_order_relaxed);
    entries_.push_back(std::move(entry));
}

void NetInbox::pushStatus(bool success) {
    push({.kind = Entry::Kind::Status, .success = success});
}

void NetInbox::pushMessages(std::span<const MessageArgs> messages,
                            std::shared_ptr<const void> block) {
    if (messages.empty()) return;
    push({.kind = Entry::Kind::Messages, .messages = messages, .block = std::move(block)});
}

void NetInbox::pushSocket(int code, std::shared_ptr<city::ByteBuffer> buffer) {
    push({.kind = Entry::Kind::Socket, .code = code, .buffer = std::move(buffer)});
}

void NetInbox::dropServerEvents() {
    std::deque<Entry> dropped;
    {
        std::lock_guard guard(lock_);
        generation_.fetch_add(1, std::memory_order_relaxed);
        for (Entry& entry : entries_)
            if (entry.kind != Entry::Kind::Socket) dropped.push_back(std::move(entry));
        std::erase_if(entries_, [](const Entry& e) { return e.kind != Entry::Kind::Socket; });
    }
    // Released outside the lock.
}

void NetInbox::dropSocketEvents() {
    std::deque<Entry> dropped;
    std::lock_guard guard(lock_);
    for (Entry& entry : entries_)
        if (entry.kind == Entry::Kind::Socket) dropped.push_back(std::move(entry));
    std::erase_if(entries_, [](const Entry& e) { return e.kind == Entry::Kind::Socket; });
}

void NetInbox::clear() {
    std::deque<Entry> dropped;
    std::lock_guard guard(lock_);
    generation_.fetch_add(1, std::memory_order_relaxed);
    dropped.swap(entries_);
}

bool NetInbox::current(const Entry& entry) const {
    return entry.kind == Entry::Kind::Socket ||
           entry.generation == generation_.load(std::memory_order_relaxed);
}

void NetInbox::drain(InboxSink& sink) {
    std::deque<Entry> taken;
    {
        std::lock_guard guard(lock_);
        taken.swap(entries_);
    }
    for (const Entry& entry : taken)
        if (current(entry)) deliver(sink, entry);
}

void NetInbox::logFailure(const char* event, const char* what) {
    engine::log::error(std::string("Event::processOutEvents: event=") + event + "\n" + what);
}

namespace {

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
        std::lock_guard guard(lock_);
        auto it = std::find_if(entries_.begin(), entries_.end(),
                               [](const Entry& e) { return e.kind == Entry::Kind::Socket; });
        if (it == entries_.end()) return false;
        entry = std::move(*it);
        entries_.erase(it);
    }
    code = entry.code;
    buffer = std::move(entry.buffer);
    return true;
}

std::size_t NetInbox::pendingSocket() const {
    std::lock_guard guard(lock_);
    return std::size_t(std::count_if(entries_.begin(), entries_.end(),
                                     [](const Entry& e) { return e.kind == Entry::Kind::Socket; }));
}

std::size_t NetInbox::pending() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

}  // namespace Mina
