#include "engine/lua/ScriptFailures.h"

#include "engine/lua/Lua.h"

#include <gtest/gtest.h>

#include <functional>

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

// A chunk native code runs that cannot be read or compiled fails a run too;
// one a script asks for goes to that script, which may handle it.
TEST(ScriptFailures, CountsChunksNativeCodeCannotRun) {
    struct Native {};
    State state;
    state.classes().define<Native>("Native").staticFunction(
        "Run", [&state](const std::string& chunk) { state.doString(chunk); });
    state.doString(R"(
        function catchesBadChunk() return pcall(Native.Run, 'x = = 1') end
        function passesOnBadChunk() Native.Run('x = = 1') end)");
    struct Case {
        const char* what;
        std::function<void()> run;
        std::size_t counted;
    };
    const Case cases[] = {
        {"a chunk that does not compile", [&] { state.doString("x = = 1"); }, 1},
        {"a script file that is not there", [&] { state.doFile("no/such/script.lua"); }, 1},
        {"a bad chunk a script catches", [&] { state.call("catchesBadChunk"); }, 0},
        {"a bad chunk a script passes on", [&] { state.call("passesOnBadChunk"); }, 1},
        {"a chunk that runs", [&] { state.doString("y = 1"); }, 0},
    };
    for (const Case& c : cases) {
        const std::size_t before = ScriptFailures::instance().count();
        try {
            c.run();
        } catch (const Error&) {
        }
        EXPECT_EQ(ScriptFailures::instance().count() - before, c.counted) << c.what;
    }
}

}  // namespace
