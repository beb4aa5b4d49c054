#pragma once

namespace engine::lua {
class ClassRegistry;
}

namespace city {

// The script surface of the build configuration: AppConst.
class ConfigBindings {
public:
    static void bind(engine::lua::ClassRegistry& classes);
};

}  // namespace city
