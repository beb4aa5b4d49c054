#pragma once

#include <memory>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/gui/Motion.h"
#include "engine/lua/LuaFunction.h"
#include "engine/lua/Value.h"
#include "engine/tween/Tween.h"

namespace city {

// Script access to the UI's value tweens and completion callbacks on tweens
// of either family (UI motions and placement tweens share one base). Every
// script call runs inside a guard: an error is logged and the tween goes on.
// Script references are released when the tween completes.
class TweenUtils {
public:
    // A UI tween from start to end; every step calls onUpdate with the value.
    static std::shared_ptr<engine::gui::FloatMotion> TweenFloat(float start, float end,
                                                                float duration,
                                                                engine::lua::LuaFunction onUpdate);
    static std::shared_ptr<engine::gui::Vector2Motion> TweenVector2(
        glm::vec2 start, glm::vec2 end, float duration, engine::lua::LuaFunction onUpdate);
    static std::shared_ptr<engine::gui::Vector3Motion> TweenVector3(
        glm::vec3 start, glm::vec3 end, float duration, engine::lua::LuaFunction onUpdate);

    static void SetEase(engine::tween::Tween& tweener, engine::tween::Ease ease);
    static void SetDelay(engine::tween::Tween& tweener, float delay);
    static void SetTarget(engine::tween::Tween& tweener, engine::Ref<engine::Object> target);

    // At completion calls func(), then releases it. Replaces the tween's
    // completion callback, the one that releases a value tween's onUpdate.
    static void OnComplete(engine::tween::Tween& tweener, engine::lua::LuaFunction func);
    // At completion calls func(self), then releases func and self.
    static void OnComplete(engine::tween::Tween& tweener, engine::lua::LuaFunction func,
                           engine::lua::Value self);

private:
    template <class T>
    static std::shared_ptr<engine::gui::Motion<T>> start(T start, T end, float duration,
                                                         engine::lua::LuaFunction onUpdate);
};

}  // namespace city
