// The script surface of the tweens.
#include <optional>

#include "engine/lua/Lua.h"
#include "engine/tween/Ease.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenBindings.h"

namespace engine::tween {
namespace {

using lua::LuaFunction;

// A tween's callbacks may run many times (every update), so the function stays
// held until the tween goes.
Tween::Callback callback(std::optional<LuaFunction> function) {
    // An empty optional is passed on as it is, so what a missing function means is decided by
    // lua::callback and not here.
    return lua::callback<>(std::move(function), lua::Calls::Every);
}

// Registers the Ease numbers and then the Tween class. A script hands SetEase a plain number, 6
// for OutQuad, and easeFromIndex turns it back into the C++ ease, so the table below and that
// function have to agree; the numbers run from 1 to 31 without a gap. The setter lambdas return
// nothing, which means the Tween reference that the C++ setters give back for chaining does not
// reach the script.
void bindTween(lua::ClassRegistry& classes) {
    // The numbers Tween:SetEase takes, in the tween library's order.
    classes.enumeration("Ease",
                        {
                            {"Linear", 1, "Even speed throughout."},
                            {"InSine", 2, "Starts slow, along a sine curve."},
                            {"OutSine", 3, "Ends slow, along a sine curve."},
                            {"InOutSine", 4, "Slow at both ends, along a sine curve."},
                            {"InQuad", 5, "Starts slow, along t squared."},
                            {"OutQuad", 6, "Ends slow, along t squared."},
                            {"InOutQuad", 7, "Slow at both ends, along t squared."},
                            {"InCubic", 8, "Starts slow, along t cubed."},
                            {"OutCubic", 9, "Ends slow, along t cubed."},
                            {"InOutCubic", 10, "Slow at both ends, along t cubed."},
                            {"InQuart", 11, "Starts slow, along t to the 4th."},
                            {"OutQuart", 12, "Ends slow, along t to the 4th."},
                            {"InOutQuart", 13, "Slow at both ends, along t to the 4th."},
                            {"InQuint", 14, "Starts slow, along t to the 5th."},
                            {"OutQuint", 15, "Ends slow, along t to the 5th."},
                            {"InOutQuint", 16, "Slow at both ends, along t to the 5th."},
                            {"InExpo", 17, "Starts slow, along an exponential curve."},
                            {"OutExpo", 18, "Ends slow, along an exponential curve."},
                            {"InOutExpo", 19, "Slow at both ends, along an exponential curve."},
                            {"InCirc", 20, "Starts slow, along a quarter circle."},
                            {"OutCirc", 21, "Ends slow, along a quarter circle."},
                            {"InOutCirc", 22, "Slow at both ends, along a quarter circle."},
                            {"InElastic", 23, "Springs back and forth at the start."},
                            {"OutElastic", 24, "Springs past the end and settles."},
                            {"InOutElastic", 25, "Springs at both ends."},
                            {"InBack", 26, "Backs up a little before moving."},
                            {"OutBack", 27, "Overshoots the end, then settles."},
                            {"InOutBack", 28, "Backs up at the start and overshoots at the end."},
                            {"InBounce", 29, "Bounces at the start."},
                            {"OutBounce", 30, "Bounces at the end, like a dropped ball."},
                            {"InOutBounce", 31, "Bounces at both ends."},
                        },
                        "The curves a tween moves along (Tween:SetEase); the value is the number.");
    // Only the base class is registered here, so the members below use nothing specific to one
    // kind of tween. Kill without an argument leaves the value where it is and does not run the
    // completion callback; Kill(true) goes to the end value first and runs the callbacks.
    // OnComplete and OnUpdate each hold a single function, so a second call replaces the first. A
    // callback that fails during Complete or Kill(true) is rethrown out of the lambda to the
    // caller, whereas a failure during a runner tick is logged and kills the tween.
    classes.define<Tween>("Tween")
        .doc("A running animation of a value (made by the Util.DO... functions).")
        .property("isActive", &Tween::isActive)
        .doc("True until it is killed or completes.")
        .property("isComplete", &Tween::isComplete)
        .doc("True once it reached its end.")
        .property("duration", &Tween::duration)
        .doc("Its length in seconds.")
        .method(
            "Kill",
            [](Tween& t, std::optional<bool> complete) { return t.kill(complete.value_or(false)); })
        .doc("Stops it, jumping to the end first when asked; true when it was still playing.")
        .method("Complete",
                [](Tween& t, std::optional<bool> withCallbacks) {
                    // Callbacks run unless the script passes false. TweenRunner::completeTarget
                    // has the opposite default, so the two are not interchangeable when the
                    // argument is left out.
                    t.complete(withCallbacks.value_or(true));
                })
        .doc("Jumps to the end now, calling its callbacks when asked.")
        .method("SetDelay", [](Tween& t, float seconds) { t.setDelay(seconds); })
        .doc("Waits the seconds before it starts moving.")
        .method("SetEase", [](Tween& t, int ease) { t.setEase(easeFromIndex(ease)); })
        .doc("Sets the curve it moves along: one of the Ease values (1 Linear ... 31 InOutBounce).")
        .method(
            "OnComplete",
            [](Tween& t, std::optional<LuaFunction> f) { t.onComplete(callback(std::move(f))); })
        .doc("Calls the function once, when it completes.")
        .method("OnUpdate",
                [](Tween& t, std::optional<LuaFunction> f) { t.onUpdate(callback(std::move(f))); })
        .doc("Calls the function after every step.");
}

}  // namespace

// The helpers above are local to this translation unit, which makes this the way in for the rest
// of the engine. Registration goes into the registry of the state passed in, so a second Lua state
// needs its own call.
void TweenBindings::bind(lua::State& state) {
    bindTween(state.classes());
}

}  // namespace engine::tween
