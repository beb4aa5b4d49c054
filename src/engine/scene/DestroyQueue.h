#pragma once

#include <vector>

#include "engine/scene/Ref.h"

namespace engine {

// Objects marked for destruction, destroyed at the end of the frame (or later
// for delayed destruction, on scaled time).
class DestroyQueue {
public:
    void add(Object& object, double dueTime);
    // Destroys everything due by `now`, including objects marked while doing so.
    void flush(double now);
    size_t size() const { return entries_.size(); }

private:
    struct Entry {
        Ref<Object> object;
        double dueTime;
    };
    std::vector<Entry> entries_;
};

}  // namespace engine
