#include "OutRecorder.h"

#include <thread>

namespace nettest {

OutRecorder::OutRecorder() {
    Mina::Event::registerOut("onConnectStatus", *this, "onConnectStatus");
    Mina::Event::registerOut("onEventBackFromServer", *this, "onEventBackFromServer");
}

OutRecorder::~OutRecorder() = default;

Mina::EventTarget::Method OutRecorder::findEventMethod(std::string_view name) const {
    if (name == "onConnectStatus")
        return method<OutRecorder>([](OutRecorder& self, const Mina::EventArgs& a) {
            self.statuses.push_back(a.boolean(0));
            self.order.push_back(a.boolean(0) ? "status:true" : "status:false");
        });
    if (name == "onEventBackFromServer")
        return method<OutRecorder>([](OutRecorder& self, const Mina::EventArgs& a) {
            Mina::ByteView payload = a.byteView(2);
            self.messages.push_back(
                {a.integer(0), a.integer(1), Mina::Bytes(payload.begin(), payload.end())});
            self.order.push_back("message:" + std::to_string(a.integer(0)));
        });
    return {};
}

int OutRecorder::falseCount() const {
    int count = 0;
    for (bool s : statuses)
        count += s ? 0 : 1;
    return count;
}

bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds guard) {
    auto until = std::chrono::steady_clock::now() + guard;
    for (;;) {
        Mina::Event::processOutEvents();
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
