#pragma once

namespace engine::lua {
class ClassRegistry;
}

namespace city {

// The script table Util and the lists, tables and game-wide helpers it hands out.
class UtilBindings {
public:
    static void bind(engine::lua::ClassRegistry& classes);
};

}  // namespace city
