#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "net/ByteBuffer.h"
#include "net/EventArgs.h"
#include "net/NetInbox.h"

namespace nettest {

// Takes what the network inbox hands the main thread, as the bridge's
// adapter does, and keeps it. The latest one made is the one drained into.
class OutRecorder : public Mina::InboxSink {
public:
    struct Message {
        std::int64_t eventType;
        std::int64_t callId;
        Mina::Bytes payload;
        bool operator==(const Message&) const = default;
    };

    // Starts from an empty inbox.
    OutRecorder();
    ~OutRecorder();

    void onConnectStatus(bool success) override;
    void onServerMessage(std::int32_t eventType, std::int32_t netCall,
                         Mina::ByteView payload) override;
    void onSocket(int code, const std::shared_ptr<city::ByteBuffer>& buffer) override;

    std::vector<bool> statuses;
    std::vector<Message> messages;
    std::vector<std::pair<int, std::shared_ptr<city::ByteBuffer>>> sockets;
    // "status:true" / "message:<event>" / "socket:<code>" in delivery order.
    std::vector<std::string> order;
    int falseCount() const;
};

// Drains both lanes of the inbox on this thread, the game server's first,
// into the latest recorder (or nowhere).
void drainInbox();
// Drains the inbox on this thread until `done` holds; false if it never
// did within the hang guard.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds guard = std::chrono::seconds(10));
// Waits without draining (the inbox must stay as the I/O thread leaves it).
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds guard = std::chrono::seconds(10));

Mina::Bytes bytes(std::string_view text);

}  // namespace nettest
