/*
 * Ties the socket transport to the scripts: the static event methods work on the shared inbox's
 * socket lane, update drains that lane, and CallMethod reaches the scripts' "Network" functions.
 * The lane belongs to the process-wide inbox, not to a manager instance.
 */
#include "net/NetworkManager.h"

#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "engine/scene/Log.h"
#include "net/NetBindings.h"
#include "net/NetInbox.h"

namespace city {

void NetworkManager::AddEvent(int _event, std::shared_ptr<ByteBuffer> data) {
    Mina::NetInbox::instance().pushSocket(_event, std::move(data));
}

bool NetworkManager::takeEvent(SocketEvent& out) {
    return Mina::NetInbox::instance().takeSocket(out.first, out.second);
}

std::size_t NetworkManager::pendingEvents() {
    return Mina::NetInbox::instance().pendingSocket();
}

void NetworkManager::clearEvents() {
    Mina::NetInbox::instance().dropSocketEvents();
}

void NetworkManager::OnInit() {
    CallMethod("Start", {});
}

void NetworkManager::Unload() {
    CallMethod("Unload", {});
}

std::optional<LuaManager::Values> NetworkManager::CallMethod(const std::string& func,
                                                             const LuaManager::Values& args) {
    // With no LuaManager service the call is skipped and gives nullopt, so OnInit and Unload then
    // do nothing. Otherwise "Start" is called as "Network.Start".
    auto* host = Services::get<LuaManager>();
    if (!host) return std::nullopt;
    return host->CallFunctionWith("Network." + func, args);
}

SocketClient& NetworkManager::socket() {
    if (!socket_) {
        socket_ = std::make_unique<SocketClient>();
        // Runs once per client, before any caller can connect or send through it.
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
    NetBindings::drainSocketEvents();
}

void NetworkManager::onDestroy() {
    // Tests the member instead of calling socket(), which would create a client just to close it.
    if (socket_) socket_->Close();
    engine::log::info("~NetworkManager was destroy");
}

}  // namespace city
