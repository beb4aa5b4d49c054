#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "net/EventArgs.h"

namespace city {
class ByteBuffer;
}

namespace Mina {

// Whether the messages being delivered still count: false once the client
// dropped them (a reset on an I/O thread).
class Liveness {
public:
    Liveness(const std::atomic<std::uint64_t>& generation, std::uint64_t mine)
        : generation_(generation), mine_(mine) {}
    bool operator()() const { return generation_.load(std::memory_order_relaxed) == mine_; }

private:
    const std::atomic<std::uint64_t>& generation_;
    std::uint64_t mine_;
};

// Where the inbox hands what arrived, on the main thread.
class InboxSink {
public:
    virtual void onConnectStatus(bool success) = 0;
    // The payload is valid for the call only.
    virtual void onServerMessage(std::int32_t eventType, std::int32_t netCall,
                                 ByteView payload) = 0;
    // One read's messages in order, stopping once `live` turns false; each
    // failure is logged (NetInbox::logFailure) and the next message goes on.
    // By default one onServerMessage call each.
    virtual void onServerMessages(std::span<const MessageArgs> messages, const Liveness& live);
    virtual void onSocket(int code, const std::shared_ptr<city::ByteBuffer>& buffer) = 0;

protected:
    ~InboxSink() = default;
};

// The one main-thread inbox of both transports. I/O threads put connection
// changes, whole reads' worth of server messages and the second transport's
// (code, buffer) pairs in. The game server's entries and the second
// transport's wait in separate lanes, because the main thread takes them at
// different moments: the first every fixed step, the second every frame.
class NetInbox {
public:
    static NetInbox& instance();

    void pushStatus(bool success);
    // One read's messages; `block` holds the bytes their payloads point into.
    void pushMessages(std::span<const MessageArgs> messages, std::shared_ptr<const void> block);
    void pushSocket(int code, std::shared_ptr<city::ByteBuffer> buffer);

    // Drops what the game-server client queued and has not delivered; a drain
    // under way stops handing on its messages. The second transport's stay.
    void dropServerEvents();
    void dropSocketEvents();
    void clear();

    // Main thread: each delivers its lane's entries queued when it starts, in
    // arrival order; what arrives meanwhile waits for the next drain, and the
    // other lane is left alone. A failing delivery is logged and the next one
    // goes on.
    void drainServer(InboxSink& sink);
    void drainSocket(InboxSink& sink);

    // Logs a failed delivery of `event` as the queue's drain does.
    static void logFailure(const char* event, const char* what);

    // The first queued pair of the second transport, taken out of turn.
    bool takeSocket(int& code, std::shared_ptr<city::ByteBuffer>& buffer);
    std::size_t pendingSocket() const;
    // Queued entries of both lanes; a read's messages count once.
    std::size_t pending() const;

private:
    struct Entry {
        enum class Kind : std::uint8_t { Status, Messages, Socket } kind = Kind::Status;
        bool success = false;
        int code = 0;
        std::uint64_t generation = 0;
        std::shared_ptr<city::ByteBuffer> buffer;
        std::span<const MessageArgs> messages;
        std::shared_ptr<const void> block;
    };
    struct Lane {
        mutable std::mutex lock;
        std::deque<Entry> entries;
    };

    void push(Lane& lane, Entry&& entry);
    std::deque<Entry> take(Lane& lane);
    // A server entry not dropped since it was queued.
    bool current(const Entry& entry) const;
    void deliver(InboxSink& sink, const Entry& entry);

    Lane server_;
    Lane socket_;
    // Bumped by each drop of the server lane: its entries of an older
    // generation are no longer delivered.
    std::atomic<std::uint64_t> generation_{0};
};

}  // namespace Mina
