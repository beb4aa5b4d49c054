/*
 * Keeps a gesture's state and followed touches. The hub fills and updates the tracks, and state
 * changes go through begin, recognise, execute, end, cancel and fail, of which the first two need
 * the hub's claim. The new state is stored before a handler runs, and that handler may drop or
 * disable the gesture. Ended, Cancelled and Failed last until resetIfDone finds no track left,
 * while detach returns to possible at once.
 */
#include "engine/gesture/GestureRecogniser.h"

#include <algorithm>
#include <atomic>
#include <stdexcept>

#include "engine/gesture/GestureHub.h"
#include "engine/scene/Log.h"

namespace engine::gesture {
namespace {

// Ids are not reused, so one left in a together_ list cannot match a later recogniser, as an
// address could.
uint64_t nextId() {
    static std::atomic<uint64_t> counter{1};
    return counter++;
}

bool terminal(GestureState state) {
    return state == GestureState::Ended || state == GestureState::Cancelled ||
           state == GestureState::Failed;
}

// A handler that throws must not leave the hub's tick half done.
void call(const GestureRecogniser::Handler& handler, GestureRecogniser& gesture) {
    if (!handler) return;
    try {
        handler(gesture);
    } catch (const std::exception& e) {
        log::error("gesture handler failed: {}", e.what());
    }
}

}  // namespace

GestureRecogniser::GestureRecogniser(GestureKind kind, int minTouches, int maxTouches)
    : kind_(kind), minTouches_(minTouches), maxTouches_(maxTouches), id_(nextId()) {}

GestureRecogniser::~GestureRecogniser() = default;

void GestureRecogniser::setEnabled(bool enabled) {
    if (enabled == enabled_) return;
    enabled_ = enabled;
    if (enabled) return;
    // Cancels while the tracks are still there, so centre() has positions to average.
    if (running()) cancel();
    tracks_.clear();
    // A cancelled gesture skips this and keeps its values until resetIfDone, which the hub reaches
    // only once it is enabled again.
    if (state_ == GestureState::Possible) resetValues();
}

void GestureRecogniser::setTouchLimits(int minimum, int maximum) {
    // Checked before either field changes, so a refused call keeps the old limits.
    if (minimum < 1 || maximum < minimum)
        throw std::invalid_argument("gesture touch limits need 1 <= minimum <= maximum");
    minTouches_ = minimum;
    maxTouches_ = maximum;
}

bool GestureRecogniser::follows(int fingerId) const {
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [fingerId](const Track& t) { return t.fingerId == fingerId; });
}

void GestureRecogniser::allowTogether(const GestureRecogniser& other) {
    if (&other == this || mayRunWith(other)) return;
    together_.push_back(other.id_);
}

bool GestureRecogniser::mayRunWith(const GestureRecogniser& other) const {
    auto lists = [](const std::vector<uint64_t>& ids, uint64_t id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    };
    // Either side's list is enough, so allowTogether needs calling on only one of the two.
    return lists(together_, other.id_) || lists(other.together_, id_);
}

int GestureRecogniser::liveTouches() const {
    return static_cast<int>(std::count_if(
        tracks_.begin(), tracks_.end(), [](const Track& t) { return !t.lifted && !t.cancelled; }));
}

bool GestureRecogniser::anyCancelled() const {
    return std::any_of(tracks_.begin(), tracks_.end(), [](const Track& t) { return t.cancelled; });
}

bool GestureRecogniser::anyMoved() const {
    return std::any_of(tracks_.begin(), tracks_.end(),
                       [](const Track& t) { return !t.fresh && t.position != t.previous; });
}

glm::vec2 GestureRecogniser::meanMovement() const {
    glm::vec2 sum(0.0f);
    int count = 0;
    for (const Track& t : tracks_) {
        // A finger that just landed has no movement yet and would dilute the mean: (4,0) and (2,0)
        // give (3,0), but (2,0) with a third finger counted.
        if (t.fresh) continue;
        sum += t.position - t.previous;
        ++count;
    }
    return count ? sum / static_cast<float>(count) : glm::vec2(0.0f);
}

glm::vec2 GestureRecogniser::centre() const {
    // With no touch left the last focus stays, and the division below cannot be by zero.
    if (tracks_.empty()) return focus_;
    glm::vec2 sum(0.0f);
    for (const Track& t : tracks_)
        sum += t.position;
    return sum / static_cast<float>(tracks_.size());
}

bool GestureRecogniser::claim() {
    // Remembered because handlers run inside the hub's claim and may change hub_; without a hub
    // there are no rivals and the claim succeeds.
    GestureHub* hub = hub_;
    if (!hub) return true;
    if (!hub->claim(*this)) {
        fail();
        return false;
    }
    // A fail handler of a gesture it beat may have dropped or disabled this one.
    return hub_ == hub && enabled_;
}

bool GestureRecogniser::begin() {
    if (!claim()) return false;
    state_ = GestureState::Began;
    report();
    return true;
}

// Goes straight to Ended with a single report, without passing through Began.
bool GestureRecogniser::recognise() {
    if (!claim()) return false;
    state_ = GestureState::Ended;
    report();
    return true;
}

void GestureRecogniser::execute() {
    state_ = GestureState::Executing;
    report();
}

void GestureRecogniser::end() {
    state_ = GestureState::Ended;
    report();
}

void GestureRecogniser::cancel() {
    state_ = GestureState::Cancelled;
    report();
}

void GestureRecogniser::fail() {
    // Keeps onFail_ to one call per attempt, even if the handler causes another fail, and leaves
    // an ended or cancelled gesture as it is.
    if (terminal(state_)) return;
    state_ = GestureState::Failed;
    setFocus();
    call(onFail_, *this);
}

void GestureRecogniser::report() {
    setFocus();
    call(onUpdate_, *this);
}

void GestureRecogniser::take(int fingerId, glm::vec2 position, double now) {
    // All three positions start at the same point, so the first movement is zero.
    tracks_.push_back({fingerId, position, position, position, now});
}

void GestureRecogniser::dropLifted() {
    std::erase_if(tracks_, [](const Track& t) { return t.lifted || t.cancelled; });
}

void GestureRecogniser::resetIfDone() {
    // A finger still down keeps the gesture finished, so the rest of the same touch cannot start
    // it again.
    if (!terminal(state_) || !tracks_.empty()) return;
    state_ = GestureState::Possible;
    resetValues();
}

void GestureRecogniser::detach() {
    // Works on the fields directly, so no handler runs while the hub is removing the gesture or
    // being destroyed.
    tracks_.clear();
    state_ = GestureState::Possible;
    resetValues();
    hub_ = nullptr;
}

}  // namespace engine::gesture
