#pragma once

#include <functional>

#include <glm/vec2.hpp>

#include "engine/scene/PlayerLoop.h"
#include "engine/scene/Ref.h"

namespace engine {
class Runtime;
}

namespace engine::gui {

class Element;

// One finger stroked across a UI element: begins when a touch comes down on
// the element (or on anything inside it), moves with it, ends when it lifts.
// Positions are in the element's own pixels; position() is a value of the
// owner's that every move adds its movement to (a carousel's offset, say).
class UiSwipe {
public:
    using Callback = std::function<void()>;

    UiSwipe(Runtime& runtime, Element& host);
    ~UiSwipe();
    UiSwipe(const UiSwipe&) = delete;
    UiSwipe& operator=(const UiSwipe&) = delete;

    Element* host() const { return host_.get(); }
    bool active() const { return finger_ >= 0; }
    // Where the touch is, in the host's pixels.
    glm::vec2 localPosition() const { return local_; }
    glm::vec2 position() const { return position_; }
    void setPosition(glm::vec2 position) { position_ = position; }
    // Movement of the last move in the host's pixels, and its speed per second.
    glm::vec2 delta() const { return delta_; }
    glm::vec2 velocity() const { return velocity_; }

    void setOnBegin(Callback callback) { onBegin_ = std::move(callback); }
    void setOnMove(Callback callback) { onMove_ = std::move(callback); }
    void setOnEnd(Callback callback) { onEnd_ = std::move(callback); }

private:
    void follow();
    bool over(glm::vec2 screenPoint) const;
    glm::vec2 toLocal(glm::vec2 screenPoint) const;
    static void run(const Callback& callback);

    Runtime& runtime_;
    Ref<Element> host_;
    PlayerLoop::SystemId system_ = 0;
    int finger_ = -1;
    glm::vec2 local_{0.0f};
    glm::vec2 position_{0.0f};
    glm::vec2 delta_{0.0f};
    glm::vec2 velocity_{0.0f};
    Callback onBegin_;
    Callback onMove_;
    Callback onEnd_;
};

}  // namespace engine::gui
