#pragma once

namespace engine::lua {
class ClassRegistry;
}

namespace city {

// The script surface of the object pools.
class PoolBindings {
public:
    static void bind(engine::lua::ClassRegistry& classes);
};

}  // namespace city
