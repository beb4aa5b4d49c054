/*
 * Counts native levels per thread: each guard checks for room, then adds itself, and its
 * destructor takes it off again.
 */
#include "engine/lua/NativeNesting.h"

#include "engine/lua/Error.h"

#include <string>

namespace engine::lua {

thread_local int NativeNesting::depth_ = 0;

NativeNesting::NativeNesting() {
    // Checked before counting: a constructor that throws gets no destructor call, so an earlier
    // increment would stay in depth_ for good.
    checkRoom();
    ++depth_;
}

void NativeNesting::checkRoom() {
    // With 200 levels open depth_ is 200, so the 201st is refused.
    if (depth_ >= kLimit) {
        throw Error("native calls nested too deeply: more than " + std::to_string(kLimit) +
                    " levels of native code calling scripts calling native code");
    }
}

}  // namespace engine::lua
