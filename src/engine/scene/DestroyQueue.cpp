#include "engine/scene/DestroyQueue.h"

#include <algorithm>

namespace engine {

void DestroyQueue::add(Object& object, double dueTime) {
    entries_.push_back({Ref<Object>(object), dueTime});
}

void DestroyQueue::flush(double now) {
    // Hooks run while destroying may mark more objects; keep going until
    // nothing due is left.
    for (;;) {
        auto firstLater = std::stable_partition(entries_.begin(), entries_.end(),
                                                [now](const Entry& e) { return e.dueTime <= now; });
        if (firstLater == entries_.begin()) return;
        std::vector<Entry> due(std::make_move_iterator(entries_.begin()),
                               std::make_move_iterator(firstLater));
        entries_.erase(entries_.begin(), firstLater);
        for (auto& entry : due)
            if (Object* object = entry.object.get()) destroyNow(*object);
    }
}

}  // namespace engine
