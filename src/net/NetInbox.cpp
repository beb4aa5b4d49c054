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

void NetInbox::pushMessages(std::vector<MessageArgs>&& messages,
                            std::shared_ptr<const void> block) {
    if (messages.empty()) return;
    push({.kind = Entry::Kind::Messages,
          .messages = std::move(messages),
          .block = std::move(block)});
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

namespace {

template <class F>
void guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        engine::log::error(std::string("Event::processOutEvents: event=") + what + "\n" + e.what());
    } catch (...) {
        engine::log::error(std::string("Event::processOutEvents: event=") + what +
                           "\nunknown error");
    }
}

}  // namespace

void NetInbox::deliver(InboxSink& sink, const Entry& entry) {
    switch (entry.kind) {
        case Entry::Kind::Status:
            return guarded("onConnectStatus", [&] { sink.onConnectStatus(entry.success); });
        case Entry::Kind::Socket:
            return guarded("OnSocket", [&] { sink.onSocket(entry.code, entry.buffer); });
        case Entry::Kind::Messages:
            for (const MessageArgs& m : entry.messages) {
                // A reset on the I/O thread ends the delivery of what it dropped.
                if (!current(entry)) return;
                guarded("onEventBackFromServer", [&] {
                    sink.onServerMessage(m.eventType, m.netCall, ByteView(m.data, m.size));
                });
            }
            return;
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
