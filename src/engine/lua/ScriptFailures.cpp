/*
 * Holds the one process-wide failure counter, built on first use.
 */
#include "engine/lua/ScriptFailures.h"

namespace engine::lua {

ScriptFailures& ScriptFailures::instance() {
    static ScriptFailures failures;
    return failures;
}

}  // namespace engine::lua
