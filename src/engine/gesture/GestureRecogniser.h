#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::gesture {

class GestureHub;

enum class GestureState { Possible, Began, Executing, Ended, Cancelled, Failed };
enum class GestureKind { Pan, Pinch, Tap, LongPress, Swipe };

// A screen rectangle in pixels (origin bottom left, like touches).
struct ScreenArea {
    glm::vec2 min{0.0f};
    glm::vec2 max{0.0f};
    bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x <= max.x && p.y <= max.y;
    }
};

// What every recogniser shares: its state, the touches it follows, its
// focus, the gestures it may run with and the handlers it reports to. The
// hub feeds it; the kinds decide their state changes in evaluate().
class GestureRecogniser : public std::enable_shared_from_this<GestureRecogniser> {
public:
    using Handler = std::function<void(GestureRecogniser&)>;

    virtual ~GestureRecogniser();
    GestureRecogniser(const GestureRecogniser&) = delete;
    GestureRecogniser& operator=(const GestureRecogniser&) = delete;

    GestureKind kind() const { return kind_; }
    GestureState state() const { return state_; }
    // Began or executing.
    bool running() const {
        return state_ == GestureState::Began || state_ == GestureState::Executing;
    }

    // A disabled recogniser takes no touches; disabling a running one cancels it.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // How many touches it follows at most, and needs at least.
    int minTouches() const { return minTouches_; }
    int maxTouches() const { return maxTouches_; }
    void setTouchLimits(int minimum, int maximum);

    // Touches that begin outside the area are not offered to it.
    const std::optional<ScreenArea>& area() const { return area_; }
    void setArea(std::optional<ScreenArea> area) { area_ = area; }
    void clearArea() { area_.reset(); }

    // The centre of its touches in screen pixels at the last update.
    glm::vec2 focus() const { return focus_; }
    int touchCount() const { return static_cast<int>(tracks_.size()); }
    bool follows(int fingerId) const;

    // May run at the same time as `other` (either side's word is enough).
    void allowTogether(const GestureRecogniser& other);
    bool mayRunWith(const GestureRecogniser& other) const;

    // Called on every update of a recognised gesture: began, executing,
    // ended, cancelled. The fail handler hears a gesture that was not made.
    void setUpdateHandler(Handler handler) { onUpdate_ = std::move(handler); }
    void setFailHandler(Handler handler) { onFail_ = std::move(handler); }

protected:
    struct Track {
        int fingerId = 0;
        glm::vec2 start{0.0f};
        glm::vec2 previous{0.0f};
        glm::vec2 position{0.0f};
        double since = 0.0;
        bool fresh = true;  // began this tick: no movement yet
        bool lifted = false;
        bool cancelled = false;
    };

    explicit GestureRecogniser(GestureKind kind, int minTouches, int maxTouches);

    const std::vector<Track>& tracks() const { return tracks_; }
    int liveTouches() const;
    bool anyCancelled() const;
    bool anyMoved() const;
    // The mean movement this tick of the touches that were already down.
    glm::vec2 meanMovement() const;
    glm::vec2 centre() const;

    // Reads the touches and moves the state; runs once per tick while it
    // follows touches.
    virtual void evaluate(double now) = 0;
    // A touch beyond the maximum was offered.
    virtual void touchOverflow() {}
    // Clears the kind's values when it returns to possible.
    virtual void resetValues() {}

    // State changes. begin() and recognise() ask the hub, which refuses when
    // a gesture that may not run with this one holds one of its touches.
    bool begin();
    bool recognise();  // a discrete gesture: straight to ended
    void execute();
    void end();
    void cancel();
    void fail();

private:
    friend class GestureHub;

    bool claim();
    void report();
    void setFocus() { focus_ = centre(); }
    void take(int fingerId, glm::vec2 position, double now);
    void dropLifted();
    void resetIfDone();
    void detach();

    GestureKind kind_;
    GestureState state_ = GestureState::Possible;
    bool enabled_ = true;
    int minTouches_;
    int maxTouches_;
    std::optional<ScreenArea> area_;
    glm::vec2 focus_{0.0f};
    std::vector<Track> tracks_;
    std::vector<uint64_t> together_;
    uint64_t id_;
    GestureHub* hub_ = nullptr;
    Handler onUpdate_;
    Handler onFail_;
};

using GesturePtr = std::shared_ptr<GestureRecogniser>;

}  // namespace engine::gesture
