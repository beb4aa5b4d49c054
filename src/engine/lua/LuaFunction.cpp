/*
 * Places the held function on a fresh call frame, ready for call() and callAs() to add arguments.
 */
#include "engine/lua/LuaFunction.h"

namespace engine::lua {

detail::CallFrame LuaFunction::pushSelf() const {
    if (!valid()) throw Error("attempt to call a released script function");
    detail::CallFrame frame = detail::beginCall(state());
    push(frame.L);
    return frame;
}

}  // namespace engine::lua
