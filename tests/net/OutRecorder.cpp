/*
 * Records what the network inbox delivers and gives tests two ways to wait for it. Constructing a
 * recorder empties the inbox and makes it the target of drainInbox(), which calls its handlers on
 * the draining thread; with no recorder alive, deliveries go to a sink that ignores them.
 * pumpUntil drains between checks, while waitUntil leaves the queue alone, so a condition on the
 * recorder's contents needs pumpUntil.
 */
#include "OutRecorder.h"

#include <thread>

namespace nettest {
namespace {

OutRecorder*& latest() {
    static OutRecorder* recorder = nullptr;
    return recorder;
}

class Discard final : public Mina::InboxSink {
public:
    void onConnectStatus(bool) override {}
    void onServerMessage(std::int32_t, std::int32_t, Mina::ByteView) override {}
    void onSocket(int, const std::shared_ptr<city::ByteBuffer>&) override {}
};

}  // namespace

OutRecorder::OutRecorder() {
    Mina::NetInbox::instance().clear();
    latest() = this;
}

OutRecorder::~OutRecorder() {
    // Destroying an older recorder must not unhook a newer one that has taken its place.
    if (latest() == this) latest() = nullptr;
}

void OutRecorder::onConnectStatus(bool success) {
    statuses.push_back(success);
    order.push_back(success ? "status:true" : "status:false");
}

void OutRecorder::onServerMessage(std::int32_t eventType, std::int32_t netCall,
                                  Mina::ByteView payload) {
    // Copied, because the view does not own its bytes and the record outlives the drain.
    messages.push_back({eventType, netCall, Mina::Bytes(payload.begin(), payload.end())});
    order.push_back("message:" + std::to_string(eventType));
}

void OutRecorder::onSocket(int code, const std::shared_ptr<city::ByteBuffer>& buffer) {
    sockets.emplace_back(code, buffer);
    order.push_back("socket:" + std::to_string(code));
}

int OutRecorder::falseCount() const {
    int count = 0;
    for (bool s : statuses)
        count += s ? 0 : 1;
    return count;
}

void drainInbox() {
    Discard discard;
    Mina::InboxSink& sink = latest() ? static_cast<Mina::InboxSink&>(*latest()) : discard;
    Mina::NetInbox::instance().drainServer(sink);
    Mina::NetInbox::instance().drainSocket(sink);
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds guard) {
    auto until = std::chrono::steady_clock::now() + guard;
    for (;;) {
        // Draining comes before the check, so the condition sees what is already queued, and it is
        // checked at least once even with a zero guard.
        drainInbox();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds guard) {
    auto until = std::chrono::steady_clock::now() + guard;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

Mina::Bytes bytes(std::string_view text) {
    return Mina::Bytes(text.begin(), text.end());
}

}  // namespace nettest
