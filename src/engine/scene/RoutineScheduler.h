#pragma once

#include <memory>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"

namespace engine {

class Component;
class FrameTime;

// Owns every started routine and resumes them once per frame. A routine ends
// when it returns, throws (the error is logged), is stopped, or its owner is
// destroyed or no longer active.
class RoutineScheduler {
public:
    RoutineHandle start(Component& owner, Routine routine);
    void stop(const RoutineHandle& handle);
    void stopAll(const Component& owner);
    // Resumes every routine whose wait is over.
    void resumeAll(const FrameTime& time);
    size_t count() const { return entries_.size(); }

    struct Entry {
        Ref<Component> owner;
        Routine routine;
        std::shared_ptr<RoutineToken> token;
    };

private:
    // Runs one step; false when the entry has ended.
    bool advance(Entry& entry, const FrameTime* time);
    static void finish(Entry& entry);

    std::vector<Entry> entries_;
};

}  // namespace engine
