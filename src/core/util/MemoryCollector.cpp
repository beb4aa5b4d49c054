#include "core/util/MemoryCollector.h"

#include <mutex>

namespace city {
namespace {

struct Collector {
    std::mutex mutex;
    MemoryCollector::Callback collect;
};

Collector& collector() {
    static Collector instance;
    return instance;
}

}  // namespace

void MemoryCollector::ClearMemory() {
    // Native memory is freed as it goes and assets are reference-counted by
    // their owners, so only the script heap has garbage to collect.
    Callback collect;
    {
        std::lock_guard lock(collector().mutex);
        collect = collector().collect;
    }
    if (collect) collect();
}

void MemoryCollector::setScriptCollector(Callback collect) {
    std::lock_guard lock(collector().mutex);
    collector().collect = std::move(collect);
}

}  // namespace city
