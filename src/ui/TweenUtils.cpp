/*
 * Connects script functions to tweens. The three value tween functions share one template that
 * feeds each new value to onUpdate, and both OnComplete overloads use the same guarded call.
 * Callbacks keep their script references in shared holders and drop them at completion, even if
 * the tween object lives on. The setters pass straight through to the tween.
 */
#include "ui/TweenUtils.h"

#include <exception>
#include <utility>

#include "engine/lua/ValueTypes.h"
#include "engine/scene/Log.h"

namespace city {
namespace {

using engine::lua::LuaFunction;
using engine::lua::Value;

// Calls a held script function; its error is logged and swallowed so the
// tween that called it keeps running.
template <class... Args>
void guardedCall(const LuaFunction& func, const Args&... args) {
    // An invalid function is skipped without a log entry.
    if (!func.valid()) return;
    try {
        func.call(args...);
    } catch (const std::exception& e) {
        engine::log::error("TweenUtils: {}", e.what());
    }
}

}  // namespace

// T follows from the arguments: float, vec2 or vec3. The definition can stay in this source file
// because only the three wrappers below call it.
template <class T>
std::shared_ptr<engine::gui::Motion<T>> TweenUtils::start(T from, T to, float duration,
                                                          LuaFunction onUpdate) {
    auto motion = engine::gui::Motion<T>::start(from, to, duration);
    // Both callbacks share one holder, so the release at completion also lets go of the function
    // onValue uses.
    auto held = std::make_shared<LuaFunction>(std::move(onUpdate));
    motion->onValue([held](const T& value) { guardedCall(*held, value); });
    motion->onComplete([held] { held->release(); });
    return motion;
}

std::shared_ptr<engine::gui::FloatMotion> TweenUtils::TweenFloat(float start, float end,
                                                                 float duration,
                                                                 LuaFunction onUpdate) {
    return TweenUtils::start(start, end, duration, std::move(onUpdate));
}

std::shared_ptr<engine::gui::Vector2Motion> TweenUtils::TweenVector2(glm::vec2 start, glm::vec2 end,
                                                                     float duration,
                                                                     LuaFunction onUpdate) {
    return TweenUtils::start(start, end, duration, std::move(onUpdate));
}

std::shared_ptr<engine::gui::Vector3Motion> TweenUtils::TweenVector3(glm::vec3 start, glm::vec3 end,
                                                                     float duration,
                                                                     LuaFunction onUpdate) {
    return TweenUtils::start(start, end, duration, std::move(onUpdate));
}

void TweenUtils::SetEase(engine::tween::Tween& tweener, engine::tween::Ease ease) {
    tweener.setEase(ease);
}

void TweenUtils::SetDelay(engine::tween::Tween& tweener, float delay) {
    tweener.setDelay(delay);
}

void TweenUtils::SetTarget(engine::tween::Tween& tweener, engine::Ref<engine::Object> target) {
    tweener.setTarget(std::move(target));
}

// The function stays held until completion; a tween that never completes keeps it for as long as
// the callback itself lives.
void TweenUtils::OnComplete(engine::tween::Tween& tweener, LuaFunction func) {
    auto held = std::make_shared<LuaFunction>(std::move(func));
    tweener.onComplete([held] {
        // The call has to come before the release, which gives the function up.
        guardedCall(*held);
        held->release();
    });
}

void TweenUtils::OnComplete(engine::tween::Tween& tweener, LuaFunction func, Value self) {
    // Keeps the function and its argument together, so the callback captures one pointer for both.
    struct Held {
        LuaFunction func;
        Value self;
    };
    auto held = std::make_shared<Held>(Held{std::move(func), std::move(self)});
    tweener.onComplete([held] {
        guardedCall(held->func, held->self);
        held->func.release();
        // Only a table is a reference of ours; other values hold nothing.
        if (held->self.kind() == Value::Kind::Table) held->self = Value();
    });
}

}  // namespace city
