/*
 * Follows one finger across a host element and reports the stroke through three handlers. The
 * constructor adds follow() to the player loop's Gestures stage and the destructor removes it.
 * follow() claims a touch that begins over the host, refreshes the stored position, movement and
 * speed, and then calls the matching handler, so handlers read current values.
 */
#include "engine/gui/UiSwipe.h"

#include <exception>
#include <string>

#include "engine/gui/Element.h"
#include "engine/gui/Group.h"
#include "engine/gui/Stage.h"
#include "engine/scene/Input.h"
#include "engine/scene/Log.h"
#include "engine/scene/Runtime.h"

namespace engine::gui {

UiSwipe::UiSwipe(Runtime& runtime, Element& host) : runtime_(runtime), host_(host) {
    system_ = runtime.loop().addSystem(engine::Stage::Gestures, [this] { follow(); });
}

UiSwipe::~UiSwipe() {
    // The runtimes are compared by address without using runtime_: once it is no longer the
    // current one, its loop may be gone too.
    if (Runtime::currentOrNull() == &runtime_) runtime_.loop().removeSystem(system_);
}

bool UiSwipe::over(glm::vec2 screenPoint) const {
    Stage* stage = host_ ? host_->stage() : nullptr;
    if (!stage) return false;
    for (const Element* hit = &stage->hitTestScreen(screenPoint); hit; hit = hit->parent())
        if (hit == host_.get()) return true;
    return false;
}

glm::vec2 UiSwipe::toLocal(glm::vec2 screenPoint) const {
    return host_->stageToLocal(host_->stage()->screenToStage(screenPoint));
}

void UiSwipe::run(const Callback& callback) {
    if (!callback) return;
    try {
        callback();
    } catch (const std::exception& e) {
        log::error(std::string("UI swipe handler failed: ") + e.what());
    }
}

void UiSwipe::follow() {
    if (!host_ || !host_->onStage()) {
        finger_ = -1;
        return;
    }
    const float dt = static_cast<float>(runtime_.frameTime().realDelta());
    for (const Touch& touch : runtime_.input().touches()) {
        if (finger_ < 0) {
            if (touch.phase != TouchPhase::Began || !over(touch.position)) continue;
            finger_ = touch.fingerId;
            local_ = toLocal(touch.position);
            delta_ = velocity_ = glm::vec2(0.0f);
            run(onBegin_);
            continue;
        }
        if (touch.fingerId != finger_) continue;
        if (touch.phase == TouchPhase::Moved) {
            const glm::vec2 now = toLocal(touch.position);
            delta_ = now - local_;
            local_ = now;
            position_ += delta_;
            // A move of 6 pixels in 0.02 s gives 300 pixels per second.
            velocity_ = dt > 0.0f ? delta_ / dt : glm::vec2(0.0f);
            run(onMove_);
        } else if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Cancelled) {
            local_ = toLocal(touch.position);
            // Cleared before the handler runs, so active() is already false inside it and a later
            // touch in this loop can begin a stroke.
            finger_ = -1;
            run(onEnd_);
        }
        if (!host_ || !host_->onStage()) return;  // a handler took it away
    }
}

}  // namespace engine::gui
