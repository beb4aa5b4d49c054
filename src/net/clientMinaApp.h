#pragma once

#include <cstdint>
#include <string_view>

#include "core/Base.h"
#include "net/EventArgs.h"
#include "net/EventTarget.h"

namespace city {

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
    void onEventBackFromServer(std::int64_t eventid, std::int64_t netCall,
                               const Mina::Bytes& result);

    Method findEventMethod(std::string_view name) const override;
    std::string eventTargetText() const override;
};

}  // namespace city
