// The script surface of the UI extensions.
#include <optional>
#include <stdexcept>

#include "engine/gui/Motion.h"
#include "engine/lua/Lua.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "ui/FadeInAndFadeOut.h"
#include "ui/TweenUtils.h"
#include "ui/UIPanelClickMgr.h"
#include "ui/UiBindings.h"
#include "ui/UiTypes.h"

namespace city {
namespace {

using engine::lua::LuaFunction;
using engine::lua::Value;
using engine::tween::Tween;

template <class T>
Tween* tweenAs(const Value& value) {
    try {
        return value.object<T>();
    } catch (const engine::lua::Error&) {
        return nullptr;  // an object of another class
    }
}

// Either family's tween: a UI motion of any value kind or a tween of the
// tween library.
Tween& tweenerOf(const Value& value) {
    Tween* tween = tweenAs<engine::gui::FloatMotion>(value);
    if (!tween) tween = tweenAs<engine::gui::Vector2Motion>(value);
    if (!tween) tween = tweenAs<engine::gui::Vector3Motion>(value);
    if (!tween) tween = tweenAs<Tween>(value);
    if (!tween) throw std::invalid_argument("tweener: a UI motion or a Tween expected");
    return *tween;
}

struct TweenUtilsStatics {};

void bindTweenUtils(engine::lua::ClassRegistry& classes) {
    classes.define<TweenUtilsStatics>("TweenUtils")
        .doc(
            "UI value tweens for scripts and completion callbacks on UI motions and tweens; a "
            "script error in a callback is logged and the tween goes on.")
        .staticFunction("TweenFloat", &TweenUtils::TweenFloat)
        .doc("A UI tween of a number; every step calls OnUpdate with the value.",
             {"start", "end", "duration", "OnUpdate"})
        .staticFunction("TweenVector2", &TweenUtils::TweenVector2)
        .doc("A UI tween of a Vector2; every step calls OnUpdate with the value.",
             {"start", "end", "duration", "OnUpdate"})
        .staticFunction("TweenVector3", &TweenUtils::TweenVector3)
        .doc("A UI tween of a Vector3; every step calls OnUpdate with the value.",
             {"start", "end", "duration", "OnUpdate"})
        .staticFunction("SetEase",
                        [](const Value& tweener, int ease) {
                            TweenUtils::SetEase(tweenerOf(tweener),
                                                engine::tween::easeFromIndex(ease));
                        })
        .doc("Sets the tween's curve (an Ease number).", {"tweener", "ease"})
        .staticFunction("SetDelay",
                        [](const Value& tweener, float delay) {
                            TweenUtils::SetDelay(tweenerOf(tweener), delay);
                        })
        .doc("Waits the seconds before the tween moves.", {"tweener", "delay"})
        .staticFunction("SetTarget",
                        [](const Value& tweener, engine::Object* target) {
                            TweenUtils::SetTarget(tweenerOf(tweener),
                                                  engine::Ref<engine::Object>(target));
                        })
        .doc("Ties the tween to an object: it ends quietly once the object is gone.",
             {"tweener", "target"})
        .staticFunction("OnComplete",
                        [](const Value& tweener, LuaFunction func, std::optional<Value> self) {
                            if (self && !self->isNil())
                                TweenUtils::OnComplete(tweenerOf(tweener), std::move(func),
                                                       std::move(*self));
                            else
                                TweenUtils::OnComplete(tweenerOf(tweener), std::move(func));
                        })
        .doc(
            "At completion calls func, with self when given, then lets both go; replaces the "
            "tween's completion callback.",
            {"tweener", "func", "self"});
}

void bindComponents(engine::lua::ClassRegistry& classes) {
    classes.define<UIPanelClickMgr>("UIPanelClickMgr")
        .doc("Tells whether a screen point lands on its object's 2D collider.")
        .base<engine::SwitchableComponent>()
        .method("Isclick", &UIPanelClickMgr::Isclick)
        .doc(
            "True when the screen point, through the main camera, lies in the object's polygon "
            "or box collider.",
            {"clickScreenPos"});
    classes.define<FadeInAndFadeOut>("FadeInAndFadeOut")
        .doc("Fades its sprite and car lights in or out, showing or hiding effect children.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("IsFadeIn", "Fading in (alpha +0.5 a second); turns itself off at the end.")
        .describe("IsFadeOut", "Fading out (alpha -0.3 a second); turns itself off at the end.");
}

}  // namespace

void UiBindings::bind(engine::lua::State& state) {
    registerUiTypes();
    bindTweenUtils(state.classes());
    bindComponents(state.classes());
}

}  // namespace city
