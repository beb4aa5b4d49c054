/*
 * Calls TimerUpdate on the listed entries whenever game time reaches the next due moment.
 * StartTimer() runs the list at once and sets that moment; update() compares it with the clock
 * each frame. Removing or pausing only sets a flag on the entry, which Run() acts on.
 */
#include "core/timers/TimerManager.h"

#include <algorithm>

#include "core/config/AppConst.h"
#include "engine/scene/Runtime.h"

namespace city {
namespace {

double now() {
    return engine::Runtime::current().frameTime().elapsed();
}

}  // namespace

void TimerManager::start() {
    StartTimer(static_cast<float>(AppConst::TimerInterval));
}

void TimerManager::StartTimer(float value) {
    interval_ = value;
    running_ = true;
    Run();
    nextRun_ = now() + interval_;
}

void TimerManager::StopTimer() {
    running_ = false;
}

void TimerManager::update() {
    if (!running_ || interval_ <= 0.0f) return;
    const double time = now();
    if (time + 1e-9 < nextRun_) return;
    // With an interval of 1 and a run due at 10, a frame at 10.3 sets the next to 11 and keeps the
    // rhythm. A frame at 13.5 sets it to about 13.5, so the following frame runs again and the
    // rhythm continues from there.
    Run();
    // One run per frame at most; a long frame does not replay missed ticks.
    nextRun_ = std::max(nextRun_ + interval_, time + 1e-9);
}

TimerInfo* TimerManager::listed(const TimerInfoPtr& info) const {
    return std::find(objects_.begin(), objects_.end(), info) != objects_.end() ? info.get()
                                                                               : nullptr;
}

void TimerManager::AddTimerEvent(const TimerInfoPtr& info) {
    if (info && !listed(info)) objects_.push_back(info);
}

void TimerManager::RemoveTimerEvent(const TimerInfoPtr& info) {
    if (TimerInfo* entry = listed(info)) entry->deleted = true;
}

void TimerManager::StopTimerEvent(const TimerInfoPtr& info) {
    if (TimerInfo* entry = listed(info)) entry->stop = true;
}

void TimerManager::ResumeTimerEvent(const TimerInfoPtr& info) {
    if (TimerInfo* entry = listed(info)) entry->stop = false;
}

void TimerManager::Run() {
    if (objects_.empty()) return;
    // Targets may add entries while they tick; those wait for the next run.
    const std::vector<TimerInfoPtr> entries = objects_;
    // Flags are read as each entry's turn comes, so a target can still remove or pause an entry
    // later in the same run.
    for (const TimerInfoPtr& entry : entries) {
        if (entry->deleted || entry->stop) continue;
        ITimerBehaviour* target = entry->target();
        if (!target) continue;
        target->TimerUpdate();
        ++entry->tick;
    }
    // Walking backwards keeps the indices still to be visited valid after an erase.
    for (size_t i = objects_.size(); i-- > 0;) {
        if (objects_[i]->deleted) objects_.erase(objects_.begin() + static_cast<long>(i));
    }
}

}  // namespace city
