#include "engine/lua/ScriptFailures.h"

#include "engine/lua/Lua.h"

#include <gtest/gtest.h>

namespace {

using engine::lua::Error;
using engine::lua::ScriptFailures;
using engine::lua::State;

// What a bounded run counts: script errors that reach native code unhandled,
// once each, and not those a script handles itself.
TEST(ScriptFailures, CountsErrorsThatReachNativeCodeOnce) {
    struct Native {};
    State state;
    state.classes().define<Native>("Native").staticFunction(
        "Call", [&state](const std::string& name) { state.call(name); });
    state.doString(R"(
        function fails() error('failed') end
        function catches() return pcall(Native.Call, 'fails') end
        function passesOn() Native.Call('fails') end)");
    struct Case {
        const char* function;
        std::size_t counted;
    };
    const Case cases[] = {
        {"fails", 1},     // a native call into a failing script
        {"catches", 0},   // the script catches the nested failure itself
        {"passesOn", 1},  // nested and not caught: counted at the outer call only
    };
    for (const Case& c : cases) {
        const std::size_t before = ScriptFailures::instance().count();
        try {
            state.call(c.function);
        } catch (const Error&) {
        }
        EXPECT_EQ(ScriptFailures::instance().count() - before, c.counted) << c.function;
    }
}

}  // namespace
