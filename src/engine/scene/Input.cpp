/*
 * Queues input events as they are fed in and turns them into one steady state per frame. The feed
 * methods only append to a pending list. beginFrame clears the previous frame's down and up edges,
 * then replays the list in order onto the button and key flags, the touches and the typed text,
 * and the read methods answer from that state until the next call. An event that would hide an
 * edge set in the same frame stays queued, together with everything behind it.
 */
#include "engine/scene/Input.h"

#include <algorithm>

namespace engine {
namespace {

// Guards the button arrays: asking about a button outside 0 to 2 answers false, and a fed event
// for one is dropped.
bool inRange(int button) {
    return button >= 0 && button < Input::kMouseButtons;
}
int keyIndex(KeyCode key) {
    return static_cast<int>(key);
}

}  // namespace

bool Input::mouseButton(int button) const {
    return inRange(button) && mouseHeld_[button];
}
bool Input::mouseButtonDown(int button) const {
    return inRange(button) && mouseDown_[button];
}
bool Input::mouseButtonUp(int button) const {
    return inRange(button) && mouseUp_[button];
}
bool Input::key(KeyCode key) const {
    return keyHeld_[keyIndex(key)];
}
bool Input::keyDown(KeyCode key) const {
    return keyDown_[keyIndex(key)];
}
bool Input::keyUp(KeyCode key) const {
    return keyUp_[keyIndex(key)];
}

void Input::touchBegan(int fingerId, glm::vec2 position) {
    pending_.push_back({Event::Kind::Touch, fingerId, position, TouchPhase::Began});
}
void Input::touchMoved(int fingerId, glm::vec2 position) {
    pending_.push_back({Event::Kind::Touch, fingerId, position, TouchPhase::Moved});
}
void Input::touchEnded(int fingerId, glm::vec2 position) {
    pending_.push_back({Event::Kind::Touch, fingerId, position, TouchPhase::Ended});
}
void Input::touchCancelled(int fingerId, glm::vec2 position) {
    pending_.push_back({Event::Kind::Touch, fingerId, position, TouchPhase::Cancelled});
}
void Input::mouseMoved(glm::vec2 position) {
    pending_.push_back({Event::Kind::MouseMove, 0, position});
}
void Input::mousePressed(int button) {
    pending_.push_back({Event::Kind::MousePress, button});
}
void Input::mouseReleased(int button) {
    pending_.push_back({Event::Kind::MouseRelease, button});
}
void Input::keyPressed(KeyCode key) {
    pending_.push_back({Event::Kind::KeyPress, keyIndex(key)});
}
void Input::keyReleased(KeyCode key) {
    pending_.push_back({Event::Kind::KeyRelease, keyIndex(key)});
}

void Input::textTyped(std::string text) {
    if (text.empty()) return;
    Event event{Event::Kind::Text};
    event.text = std::move(text);
    pending_.push_back(std::move(event));
}

void Input::beginFrame() {
    // Finished touches have been visible for a whole frame. They go before the replay, so a
    // deferred Began with the same finger id starts a fresh touch.
    std::erase_if(touches_, [](const Touch& t) {
        return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Cancelled;
    });
    // The remaining touches count as unmoved until an event says otherwise. Began turns into
    // Stationary here, which lets an end deferred from the last frame apply in this one.
    for (Touch& touch : touches_) {
        touch.phase = TouchPhase::Stationary;
        touch.deltaPosition = glm::vec2(0.0f);
    }
    // Only the edges are reset; the held flags carry over until a release is applied.
    std::fill(std::begin(mouseDown_), std::end(mouseDown_), false);
    std::fill(std::begin(mouseUp_), std::end(mouseUp_), false);
    std::fill(std::begin(keyDown_), std::end(keyDown_), false);
    std::fill(std::begin(keyUp_), std::end(keyUp_), false);
    typed_.clear();
    bool keyWentDown = false;

    // An event that would hide a change already made this frame (a press and
    // release, a touch that begins and ends) waits for the next frame, so
    // every phase is seen once.
    std::vector<Event> later;
    // Press, release, press of one button in a single batch takes three frames: down in the first,
    // up in the second, down again in the third.
    bool deferring = false;
    for (const Event& event : pending_) {
        if (deferring) {
            later.push_back(event);
            continue;
        }
        bool applied = true;
        switch (event.kind) {
            case Event::Kind::Touch: {
                auto it = std::find_if(touches_.begin(), touches_.end(),
                                       [&](const Touch& t) { return t.fingerId == event.id; });
                const bool ending =
                    event.phase == TouchPhase::Ended || event.phase == TouchPhase::Cancelled;
                // An end waits while the finger's phase is still Began, or already shows another
                // end, because applying it would overwrite a phase nobody has read yet.
                if (it != touches_.end() && ending &&
                    (it->phase == TouchPhase::Began || it->phase == TouchPhase::Ended ||
                     it->phase == TouchPhase::Cancelled)) {
                    applied = false;
                } else if (it != touches_.end() && event.phase == TouchPhase::Began &&
                           (it->phase == TouchPhase::Ended || it->phase == TouchPhase::Cancelled)) {
                    applied = false;
                } else {
                    applyTouch(event);
                }
                break;
            }
            case Event::Kind::MouseMove:
                mousePosition_ = event.position;
                break;
            case Event::Kind::MousePress:
                // Leaving applied true consumes the event; deferring it would block the queue for
                // good.
                if (!inRange(event.id)) break;
                if (mouseUp_[event.id]) {
                    applied = false;
                } else if (!mouseHeld_[event.id]) {
                    mouseHeld_[event.id] = mouseDown_[event.id] = true;
                }
                break;
            case Event::Kind::MouseRelease:
                if (!inRange(event.id)) break;
                if (mouseDown_[event.id]) {
                    applied = false;
                } else if (mouseHeld_[event.id]) {
                    mouseHeld_[event.id] = false;
                    mouseUp_[event.id] = true;
                }
                break;
            case Event::Kind::KeyPress:
                if (keyUp_[event.id]) {
                    applied = false;
                } else if (!keyHeld_[event.id]) {
                    // A repeated press of a held key does not get here, so it raises no new down
                    // edge and does not hold back text.
                    keyHeld_[event.id] = keyDown_[event.id] = true;
                    keyWentDown = true;
                }
                break;
            case Event::Kind::KeyRelease:
                if (keyDown_[event.id]) {
                    applied = false;
                } else if (keyHeld_[event.id]) {
                    keyHeld_[event.id] = false;
                    keyUp_[event.id] = true;
                }
                break;
            case Event::Kind::Text:
                // Text typed after a key edit waits, so readers see text, then keys.
                if (keyWentDown) {
                    applied = false;
                } else {
                    typed_ += event.text;
                }
                break;
        }
        if (!applied) {
            // Keep the order of everything after it too.
            deferring = true;
            later.push_back(event);
        }
    }
    // Deferred events now head the queue, ahead of whatever is fed before the next frame.
    pending_ = std::move(later);
}

void Input::applyTouch(const Event& event) {
    auto it = std::find_if(touches_.begin(), touches_.end(),
                           [&](const Touch& t) { return t.fingerId == event.id; });
    if (event.phase == TouchPhase::Began || it == touches_.end()) {
        if (event.phase != TouchPhase::Began) return;  // moves of unknown fingers are noise
        // A Began for a finger that is still down replaces its touch without an Ended phase, which
        // keeps finger ids unique in the list.
        if (it != touches_.end()) touches_.erase(it);
        touches_.push_back({event.id, event.position, glm::vec2(0.0f), TouchPhase::Began});
        return;
    }
    // Moves within a frame add up: x going from 10 to 13 and then to 17 gives a delta of 7.
    it->deltaPosition += event.position - it->position;
    it->position = event.position;
    if (event.phase == TouchPhase::Moved) {
        // A move in the touch's first frame updates the position but keeps Began, so readers still
        // see the start.
        if (it->phase != TouchPhase::Began) it->phase = TouchPhase::Moved;
    } else {
        it->phase = event.phase;
    }
}

}  // namespace engine
