#pragma once

namespace engine::lua {
class ClassRegistry;
}

namespace city {

// The script surface of the worker thread: jobs, progress reports, the thread manager.
class ThreadBindings {
public:
    static void bind(engine::lua::ClassRegistry& classes);
};

}  // namespace city
