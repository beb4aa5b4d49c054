#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/startup/Manager.h"
#include "net/ByteBuffer.h"
#include "net/SocketClient.h"
#include "script/LuaManager.h"

namespace city {

// The second transport's manager: owns the socket client; its I/O thread
// queues (code, buffer) pairs in the network inbox, and every frame it hands
// them to the scripts ("Network"."OnSocket").
class NetworkManager : public Manager {
public:
    using SocketEvent = std::pair<int, std::shared_ptr<ByteBuffer>>;

    // Any thread: queues (code, buffer) in the network inbox.
    static void AddEvent(int _event, std::shared_ptr<ByteBuffer> data);
    // The first queued pair, taken out of the inbox's turn; false when none.
    static bool takeEvent(SocketEvent& out);
    static std::size_t pendingEvents();
    static void clearEvents();

    void OnInit();
    void Unload();
    std::optional<LuaManager::Values> CallMethod(const std::string& func,
                                                 const LuaManager::Values& args);
    void SendConnect();
    void SendMessage(ByteBuffer& buffer);

    // Made on first use.
    SocketClient& socket();

    void update() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    std::unique_ptr<SocketClient> socket_;
};

}  // namespace city
