#pragma once

#include <glm/vec2.hpp>
#include <string>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Cancelled };

struct Touch {
    int fingerId = 0;
    glm::vec2 position{0.0f};
    glm::vec2 deltaPosition{0.0f};
    TouchPhase phase = TouchPhase::Began;
};

enum class KeyCode {
    Escape,
    Backspace,
    Return,
    Space,
    Up,
    Down,
    Left,
    Right,
    F1,
    Backquote,
    Count
};

// This frame's touches, mouse and keys. A backend (or a test) feeds events at
// any time; they take effect when the player loop starts the next frame.
class Input {
public:
    static constexpr int kMouseButtons = 3;

    // Read side.
    int touchCount() const { return static_cast<int>(touches_.size()); }
    const Touch& touch(int index) const { return touches_.at(index); }
    const std::vector<Touch>& touches() const { return touches_; }
    glm::vec2 mousePosition() const { return mousePosition_; }
    bool mouseButton(int button) const;
    bool mouseButtonDown(int button) const;
    bool mouseButtonUp(int button) const;
    bool key(KeyCode key) const;
    bool keyDown(KeyCode key) const;
    bool keyUp(KeyCode key) const;
    // Text typed this frame (UTF-8), in typing order; edits by keys come after it.
    const std::string& typedText() const { return typed_; }

    // Feed side.
    void touchBegan(int fingerId, glm::vec2 position);
    void touchMoved(int fingerId, glm::vec2 position);
    void touchEnded(int fingerId, glm::vec2 position);
    void touchCancelled(int fingerId, glm::vec2 position);
    void mouseMoved(glm::vec2 position);
    void mousePressed(int button);
    void mouseReleased(int button);
    void keyPressed(KeyCode key);
    void keyReleased(KeyCode key);
    void textTyped(std::string text);

    // Applies the fed events as this frame's state (called by the loop).
    void beginFrame();

private:
    struct Event {
        enum class Kind { Touch, MouseMove, MousePress, MouseRelease, KeyPress, KeyRelease, Text };
        Event(Kind k, int i = 0, glm::vec2 p = glm::vec2(0.0f), TouchPhase ph = TouchPhase::Began)
            : kind(k), id(i), position(p), phase(ph) {}
        Kind kind;
        int id = 0;
        glm::vec2 position{0.0f};
        TouchPhase phase = TouchPhase::Began;
        std::string text;
    };
    void applyTouch(const Event& event);

    std::vector<Event> pending_;
    std::vector<Touch> touches_;
    std::vector<int> touchedThisFrame_;
    glm::vec2 mousePosition_{0.0f};
    bool mouseHeld_[kMouseButtons] = {};
    bool mouseDown_[kMouseButtons] = {};
    bool mouseUp_[kMouseButtons] = {};
    bool keyHeld_[static_cast<int>(KeyCode::Count)] = {};
    bool keyDown_[static_cast<int>(KeyCode::Count)] = {};
    bool keyUp_[static_cast<int>(KeyCode::Count)] = {};
    std::string typed_;
};

}  // namespace engine
