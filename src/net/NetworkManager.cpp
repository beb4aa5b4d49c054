#include "net/NetworkManager.h"

#include <deque>
#include <mutex>

#include "core/AppFacade.h"
#include "core/ManagerName.h"
#include "core/NotiConst.h"
#include "engine/scene/Log.h"
#include "script/ScriptCall.h"

namespace city {
namespace {

struct EventQueue {
    std::mutex m_lockObject;
    std::deque<NetworkManager::SocketEvent> mEvents;
};

EventQueue& queue() {
    static EventQueue q;
    return q;
}

}  // namespace

void NetworkManager::AddEvent(int _event, std::shared_ptr<ByteBuffer> data) {
    EventQueue& q = queue();
    std::lock_guard guard(q.m_lockObject);
    q.mEvents.emplace_back(_event, std::move(data));
}

bool NetworkManager::takeEvent(SocketEvent& out) {
    EventQueue& q = queue();
    std::lock_guard guard(q.m_lockObject);
    if (q.mEvents.empty()) return false;
    out = std::move(q.mEvents.front());
    q.mEvents.pop_front();
    return true;
}

std::size_t NetworkManager::pendingEvents() {
    EventQueue& q = queue();
    std::lock_guard guard(q.m_lockObject);
    return q.mEvents.size();
}

void NetworkManager::clearEvents() {
    EventQueue& q = queue();
    std::lock_guard guard(q.m_lockObject);
    q.mEvents.clear();
}

void NetworkManager::OnInit() {
    CallMethod("Start", {});
}

void NetworkManager::Unload() {
    CallMethod("Unload", {});
}

std::optional<LuaManager::Values> NetworkManager::CallMethod(const std::string& func,
                                                             const LuaManager::Values& args) {
    auto* host = AppFacade::instance().getManager<LuaManager>(ManagerName::Lua);
    if (!host) return std::nullopt;
    return host->CallFunctionWith("Network." + func, args);
}

SocketClient& NetworkManager::socket() {
    if (!socket_) {
        socket_ = std::make_unique<SocketClient>();
        socket_->OnRegister();
    }
    return *socket_;
}

void NetworkManager::SendConnect() {
    socket().SendConnect();
}

void NetworkManager::SendMessage(ByteBuffer& buffer) {
    socket().SendMessage(buffer);
}

void NetworkManager::update() {
    SocketEvent event;
    while (takeEvent(event))
        AppFacade::instance().sendMessageCommand(NotiConst::DISPATCH_MESSAGE, std::move(event));
}

void NetworkManager::onDestroy() {
    if (socket_) socket_->Close();
    engine::log::info("~NetworkManager was destroy");
}

}  // namespace city
