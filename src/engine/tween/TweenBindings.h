#pragma once

namespace engine::lua {
class State;
}

namespace engine::tween {

// The script surface of the tweens: the Ease enumeration and Tween, the
// handle Util's DO... shortcuts return.
class TweenBindings {
public:
    static void bind(lua::State& state);
};

}  // namespace engine::tween
