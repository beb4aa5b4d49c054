#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "net/Event.h"

namespace nettest {

// Listens on the out-queue as the bridge does and keeps what the main thread sees.
class OutRecorder : public Mina::EventTarget {
public:
    struct Message {
        std::int64_t eventType;
        std::int64_t callId;
        Mina::Bytes payload;
        bool operator==(const Message&) const = default;
    };

    OutRecorder();
    ~OutRecorder() override;

    Method findEventMethod(std::string_view name) const override;

    std::vector<bool> statuses;
    std::vector<Message> messages;
    // "status:true" / "message:<event>" in delivery order.
    std::vector<std::string> order;
    int falseCount() const;
};

// Drains the out-queue on this thread until `done` holds; false if it never
// did within the hang guard.
bool pumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds guard = std::chrono::seconds(10));
// Waits without draining (the queue must stay as the I/O thread leaves it).
bool waitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds guard = std::chrono::seconds(10));

Mina::Bytes bytes(std::string_view text);

}  // namespace nettest
