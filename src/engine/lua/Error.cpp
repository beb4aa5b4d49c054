/*
 * Joins message and traceback with a newline; without a traceback the message stands alone.
 */
#include "engine/lua/Error.h"

namespace engine::lua {

std::string Error::describe() const {
    if (traceback_.empty()) return what();
    return std::string(what()) + "\n" + traceback_;
}

}  // namespace engine::lua
