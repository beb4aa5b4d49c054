#pragma once

namespace engine::lua {
class State;
}

namespace city {

// The script surface of the network: MinaClient, NetworkManager, ByteBuffer,
// Protocal and DisType.
class NetBindings {
public:
    static void bind(engine::lua::State& state);
};

}  // namespace city
