#pragma once

#include <array>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "luamods/sproto/SprotoSchema.h"

namespace city::luamods::sproto {

// Owns every schema handed to scripts as a handle, so a stale or foreign handle is refused
// instead of dereferenced, and keeps the process-wide slots that share a schema between states.
class SchemaRegistry {
public:
    static constexpr int kSlots = 16;

    static SchemaRegistry& instance();

    const SprotoSchema* adopt(std::unique_ptr<SprotoSchema> schema);
    bool isLive(const void* handle) const;
    // Frees the schema and empties every slot that still names it.
    bool destroy(const void* handle);
    void save(int slot, const SprotoSchema* schema);
    const SprotoSchema* load(int slot) const;

private:
    mutable std::mutex mutex_;
    std::unordered_map<const void*, std::unique_ptr<SprotoSchema>> live_;
    std::array<const SprotoSchema*, kSlots> slots_{};
};

}  // namespace city::luamods::sproto
