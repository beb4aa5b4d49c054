#pragma once

#include <functional>

namespace city {

// Frees what can be freed on request, the script heap included once the
// script host has installed its collector.
class MemoryCollector {
public:
    using Callback = std::function<void()>;

    static void ClearMemory();
    static void setScriptCollector(Callback collector);
};

}  // namespace city
