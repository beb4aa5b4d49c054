/*
 * Starts routines, steps them once per pass and retires the ended ones. Both starting and resuming
 * go through advance(), which checks the stop flag and the owner before running any routine code
 * and turns exceptions into log entries. Stopping merely sets a flag in the shared token; the
 * coroutine is destroyed when advance() next sees it, and its entry leaves the list at the end of
 * that pass.
 */
#include "engine/scene/RoutineScheduler.h"

#include <algorithm>
#include <exception>

#include "engine/scene/Component.h"
#include "engine/scene/Log.h"
#include "engine/scene/SceneObject.h"

namespace engine {
namespace {

// The routine may have destroyed its own owner before failing.
std::string ownerName(const RoutineScheduler::Entry& entry) {
    Component* owner = entry.owner.get();
    return owner ? owner->sceneObject().name() : std::string("(destroyed)");
}

}  // namespace

RoutineHandle RoutineScheduler::start(Component& owner, Routine routine) {
    auto token = std::make_shared<RoutineToken>();
    if (!routine.valid()) {
        token->running = false;
        return RoutineHandle(token);
    }
    if (!owner.sceneObject().isActiveInScene()) {
        log::error("Routine not started: '{}' is inactive", owner.sceneObject().name());
        token->running = false;
        return RoutineHandle(token);
    }
    Entry entry{Ref<Component>(owner), std::move(routine), token};
    // Runs up to its first wait right away.
    if (advance(entry, nullptr)) entries_.push_back(std::move(entry));
    return RoutineHandle(token);
}

void RoutineScheduler::stop(const RoutineHandle& handle) {
    handle.stop();
}

void RoutineScheduler::stopAll(const Component& owner) {
    for (auto& entry : entries_)
        if (entry.owner.anchor() == owner.anchor()) entry.token->stopRequested = true;
}

void RoutineScheduler::resumeAll(const FrameTime& time) {
    // Routines started during the pass wait for the next frame.
    const size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        if (!entries_[i].token->running) continue;
        // Moved out: the routine may start others, growing the vector.
        Entry entry = std::move(entries_[i]);
        advance(entry, &time);
        // Written back by index, since a reference taken before advance() would dangle if the
        // vector grew.
        entries_[i] = std::move(entry);
    }
    // Erasing waits until the loop is over, because it shifts the later entries to other indices.
    std::erase_if(entries_, [](const Entry& e) { return !e.token->running; });
}

bool RoutineScheduler::advance(Entry& entry, const FrameTime* time) {
    Component* owner = entry.owner.get();
    if (entry.token->stopRequested || !owner || !owner->sceneObject().isActiveInScene()) {
        finish(entry);
        return false;
    }
    try {
        bool ended = time ? entry.routine.step(*time) : entry.routine.resume();
        // The routine may have requested its own stop during this step, so the flag is tested
        // again.
        if (ended || entry.token->stopRequested) {
            finish(entry);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        log::error("Routine error on '{}': {}", ownerName(entry), e.what());
    } catch (...) {
        log::error("Routine error on '{}': unknown exception", ownerName(entry));
    }
    finish(entry);
    return false;
}

void RoutineScheduler::finish(Entry& entry) {
    entry.token->running = false;
    // Assigning an empty routine destroys the suspended coroutine and its locals now, not when the
    // entry is erased.
    entry.routine = Routine();
}

}  // namespace engine
