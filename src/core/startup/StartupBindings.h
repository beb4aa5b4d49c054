#pragma once

namespace engine::lua {
class ClassRegistry;
}

namespace city {

// The script surface of the facade: messages, the facade, the managers' bases and the game manager.
class StartupBindings {
public:
    static void bind(engine::lua::ClassRegistry& classes);
};

}  // namespace city
