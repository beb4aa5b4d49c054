#pragma once

#include <string>

#include "core/startup/Base.h"
#include "net/EventTarget.h"

namespace city {

// The bridge between the game-server client and the scripts. Placed once in
// the first scene, it owns the client and drains the game server's entries of
// the network inbox every fixed step; the bindings turn them into
// "Event"."Brocast" calls.
class clientMinaApp : public Base, public Mina::EventTarget {
public:
    void awake() override;
    void start() override;
    void fixedUpdate() override;
    void onDestroy() override;
    unsigned frameHooks() const override { return kFixedUpdate; }

    void onResourceInitFinish();

    std::string eventTargetText() const override;
};

}  // namespace city
