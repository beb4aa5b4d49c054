/*
 * Checks how a failure in a Lua chunk or in bound C++ code reaches the C++ caller as an Error,
 * with the right message, a traceback and a Lua stack of unchanged height. The fixture binds one
 * static function that throws and one that calls back into Lua, so errors can start on either side
 * and cross the other. The first tests collect the Error through errorOf; the later ones catch it
 * where it is thrown.
 */
#include "engine/lua/Lua.h"
#include "engine/scene/Log.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace {

using engine::lua::Error;
using engine::lua::State;

struct Thrower {
    int destroyed = 0;
};

// Counts destructor runs of locals alive when a bound call throws.
struct Guard {
    // A reference, because the count is read after the guard itself is gone.
    int& count;
    ~Guard() { ++count; }
};

class ErrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.classes()
            .define<Thrower>("Thrower")
            .staticFunction("Fail",
                            [this](const std::string& why) -> int {
                                // Has to exist before the throw: its destructor then counts only
                                // if the exception really unwinds this C++ frame.
                                Guard guard{destroyed};
                                throw std::runtime_error(why);
                            })
            .staticFunction("CallBack",
                            [](const engine::lua::LuaFunction& f) { return f.callAs<int>(1); });
    }

    // Returns the Error a chunk raises. A chunk that succeeds gives an Error reading "no error",
    // so the caller's comparison fails instead of passing unnoticed. The leading '=' of the
    // default name makes Lua show the rest as it stands, hence "test:1:" in the messages.
    Error errorOf(const std::string& chunk, const std::string& name = "=test") {
        try {
            state.doString(chunk, name);
        } catch (const Error& e) {
            return e;
        }
        return Error("no error");
    }

    State state;
    int destroyed = 0;
};

TEST_F(ErrorTest, ScriptErrorCarriesMessageAndTraceback) {
    Error e = errorOf(
        "local function inner() error('boom') end\nlocal function outer() inner() end\nouter()",
        "@game/thing.lua");
    EXPECT_EQ(std::string(e.what()), "game/thing.lua:1: boom");
    EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
    EXPECT_NE(e.traceback().find("game/thing.lua:2: in function 'outer'"), std::string::npos)
        << e.traceback();
}

TEST_F(ErrorTest, SyntaxErrorsAndNonStringErrorsAreReported) {
    EXPECT_EQ(std::string(errorOf("local = 1").what()), "test:1: '<name>' expected near '='");
    // A table without __tostring has no text of its own, so the message names its type; in the
    // next case the metamethod's result is the message.
    EXPECT_EQ(std::string(errorOf("error({})").what()), "(error object is a table value)");
    EXPECT_EQ(std::string(
                  errorOf("error(setmetatable({}, {__tostring = function() return 'custom' end}))")
                      .what()),
              "custom");
}

TEST_F(ErrorTest, NativeExceptionBecomesScriptErrorAfterUnwinding) {
    // pcall keeps the failure inside Lua, so doString returns normally with false and the message,
    // which now carries the position of the Lua call.
    auto results =
        state.doString("local ok, msg = pcall(Thrower.Fail, 'disk full') return ok, msg", "=test");
    EXPECT_FALSE(results[0].asBool());
    EXPECT_EQ(results[1].asString(), "test:1: disk full");
    EXPECT_EQ(destroyed, 1);
    Error e = errorOf("Thrower.Fail('no space')");
    EXPECT_EQ(std::string(e.what()), "test:1: no space");
    EXPECT_EQ(destroyed, 2);
}

TEST_F(ErrorTest, ScriptErrorInsideCallbackReachesTheOuterCaller) {
    int top = lua_gettop(state.raw());
    // CallBack passes 1 to the function, which gives "inner 1". The error crosses CallBack's C++
    // frame on its way to doString.
    Error e = errorOf("return Thrower.CallBack(function(x) error('inner ' .. x) end)");
    EXPECT_EQ(std::string(e.what()), "test:1: inner 1");
    // The state stays usable after the error travelled through native code.
    EXPECT_EQ(state.doString("return Thrower.CallBack(function(x) return x + 1 end)")[0].asNumber(),
              2);
    EXPECT_EQ(lua_gettop(state.raw()), top);
}

TEST_F(ErrorTest, CallingMissingPathsIsAClearError) {
    EXPECT_THROW(state.call("nope.func"), Error);
    EXPECT_TRUE(state.get("nope.func").isNil());
    // Reading a missing function does not throw: it gives an invalid handle and a log line, so the
    // capture has to be in place first.
    engine::log::ScopedCapture capture;
    EXPECT_FALSE(state.getFunction("missing.fn").valid());
    EXPECT_TRUE(capture->contains("lua: no function 'missing.fn'"));
}

TEST_F(ErrorTest, HeldTablesUseTheirMetatablesAndFailingOnesThrow) {
    state.doString(R"(
        written = {}
        Proxy = setmetatable({}, {__index = {v = 7, f = function() return 'inherited' end},
                                  __newindex = function(_, k, v) written[k] = v end})
        Strict = setmetatable({}, {__index = function(_, k) error('no field ' .. k) end,
                                   __newindex = function(_, k) error('read-only ' .. k) end})
    )");
    int top = lua_gettop(state.raw());
    engine::lua::LuaTable proxy = state.getTable("Proxy");
    EXPECT_EQ(proxy.get<int>("v"), 7);
    EXPECT_EQ(proxy.call("f")[0].asString(), "inherited");
    // Proxy has no raw key k, so the assignment runs __newindex, which stores 3 in written and
    // leaves Proxy as it was.
    proxy.set("k", 3);
    EXPECT_EQ(state.get("written.k").asNumber(), 3);
    EXPECT_TRUE(state.get("Proxy.k").isNil()) << "the assignment went through __newindex";

    engine::lua::LuaTable strict = state.getTable("Strict");
    struct Case {
        const char* name;
        std::function<void()> access;
        const char* message;
    };
    const Case cases[] = {
        {"get", [&] { strict.get("x"); }, "no field x"},
        {"typed get", [&] { strict.get<int>("x"); }, "no field x"},
        {"set", [&] { strict.set("x", 1); }, "read-only x"},
        {"call", [&] { strict.call("Run"); }, "no field Run"},
        {"method", [&] { strict.callMethod("Run", 1); }, "no field Run"},
    };
    // Each access fails in a metamethod of Strict; for "Run" that is during the lookup, before
    // anything could be called.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.access();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
        // Compared in each round, so a leftover stack value is reported with the access that left
        // it.
        EXPECT_EQ(lua_gettop(state.raw()), top);
    }
    EXPECT_EQ(state.doString("return 1 + 1")[0].asNumber(), 2);
}

}  // namespace
