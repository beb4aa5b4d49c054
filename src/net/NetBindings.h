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
    // Main thread, every fixed step: connection changes and server messages
    // as "Event"."Brocast" calls. Without an open bound state they are dropped.
    static void drainServerEvents();
    // Main thread, every frame: the second transport's pairs as
    // "Network"."OnSocket" calls; likewise dropped without an open state.
    static void drainSocketEvents();
};

}  // namespace city
