#pragma once

#include <cstdint>
#include <string_view>

#include "core/Base.h"
#include "engine/lua/GlobalPath.h"
#include "engine/lua/Reference.h"
#include "engine/scene/Ref.h"
#include "net/EventArgs.h"
#include "net/EventTarget.h"

namespace city {

class LuaManager;

// The bridge between the game-server client and the scripts. Placed once in
// the first scene, it owns the client, drains the out-queue every physics
// step and turns what arrives into "Event"."Brocast" calls.
class clientMinaApp : public Base, public Mina::EventTarget {
public:
    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return kFixedUpdate; }

    void onResourceInitFinish();
    void onConnectStatus(bool bSuccess);
    void onEventBackFromServer(std::int64_t eventid, std::int64_t netCall, Mina::ByteView result);

    Method findEventMethod(std::string_view name) const override;
    std::string eventTargetText() const override;

private:
    // "Event"."Brocast" of the script host's current interpreter, kept with its
    // name interned (it is still looked up at every call); null without one.
    const engine::lua::GlobalPath* brocast();

    engine::Ref<LuaManager> host_;
    lua_State* brocastState_ = nullptr;
    engine::lua::GlobalPath brocast_;
    // "OnNetPacket" as a string of that interpreter, so a packet does not
    // intern its name again.
    engine::lua::Reference packetName_;
};

}  // namespace city
