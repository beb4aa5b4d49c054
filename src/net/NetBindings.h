#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the network: MinaClient, NetworkManager, ByteBuffer,
// Protocal and DisType, and the adapter that hands the network inbox to the
// scripts of the state bound last.
class NetBindings {
public:
    static void bind(engine::lua::State& state);
    // Main thread: delivers the inbox ("Event"."Brocast" for connection changes
    // and server messages, "Network"."OnSocket" for the second transport).
    // Without an open bound state what arrived is dropped.
    static void drainInbox();
};

}  // namespace city
