/*
 * Keeps schemas in a map keyed by their own address, so a handle is checked by lookup without
 * being dereferenced. One mutex guards both the map and the slots, but only during each call, so a
 * pointer from load() must not be used after destroy().
 */
#include "luamods/sproto/SchemaRegistry.h"

namespace city::luamods::sproto {

SchemaRegistry& SchemaRegistry::instance() {
    static SchemaRegistry registry;
    return registry;
}

const SprotoSchema* SchemaRegistry::adopt(std::unique_ptr<SprotoSchema> schema) {
    std::lock_guard lock(mutex_);
    const SprotoSchema* handle = schema.get();
    live_.emplace(handle, std::move(schema));
    return handle;
}

bool SchemaRegistry::isLive(const void* handle) const {
    std::lock_guard lock(mutex_);
    return handle && live_.count(handle) != 0;
}

bool SchemaRegistry::destroy(const void* handle) {
    std::lock_guard lock(mutex_);
    auto it = live_.find(handle);
    if (it == live_.end()) return false;
    // Slots hold plain pointers, so they are cleared under the same lock before the schema is
    // freed.
    for (auto& slot : slots_) {
        if (slot == handle) slot = nullptr;
    }
    live_.erase(it);
    return true;
}

void SchemaRegistry::save(int slot, const SprotoSchema* schema) {
    std::lock_guard lock(mutex_);
    slots_[size_t(slot)] = schema;
}

const SprotoSchema* SchemaRegistry::load(int slot) const {
    std::lock_guard lock(mutex_);
    return slots_[size_t(slot)];
}

}  // namespace city::luamods::sproto
