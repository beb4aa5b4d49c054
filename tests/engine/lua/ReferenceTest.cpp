/*
 * Checks the C++ handles on Lua functions and tables: calling and indexing through them, copying,
 * moving and releasing them, and their behaviour once the State is closed. Further tests read
 * globals by dotted path, compare memory use, and count registry entries to show that functions
 * passed to bound calls do not pile up. The last one wraps Lua functions as C++ callbacks. Each
 * test creates its own State, so no globals carry over.
 */
#include "engine/lua/Lua.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using engine::lua::Error;
using engine::lua::LuaFunction;
using engine::lua::LuaTable;
using engine::lua::State;
using engine::lua::Value;

// Counts registry entries of whatever type, so that two counts can be compared. The stack ends at
// its old height, since the last lua_next pops the key and pushes nothing.
int registrySize(lua_State* L) {
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        ++n;
        lua_pop(L, 1);
    }
    return n;
}

TEST(ReferenceTest, FunctionCallTakesAnyArgumentsAndReturnsEveryResult) {
    State state;
    state.doString("function pack(...) return select('#', ...), ... end");
    LuaFunction f = state.getFunction("pack");
    // pack puts the argument count in front, so four arguments come back as five results and "two"
    // sits at index 2.
    auto results = f.call(1, std::string("two"), true, 4.5);
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0].asNumber(), 4);
    EXPECT_EQ(results[2].asString(), "two");
    EXPECT_TRUE(results[3].asBool());
    EXPECT_TRUE(f.call().size() == 1 && f.call()[0].asNumber() == 0);
}

TEST(ReferenceTest, ReleasedOrClosedReferencesAreInvalidAndCallsFailCleanly) {
    auto state = std::make_unique<State>();
    state->doString("function f() return 1 end t = {x = 1}");
    LuaFunction f = state->getFunction("f");
    LuaFunction g = f.copy();
    LuaTable t = state->getTable("t");
    // Gives up f's reference only; the copy g has its own and stays callable until the state
    // closes.
    f.release();
    EXPECT_FALSE(f.valid());
    EXPECT_THROW(f.call(), Error);
    EXPECT_EQ(g.callAs<int>(), 1);
    // Closing the state makes the remaining handles invalid, and using them must throw instead of
    // reaching into the closed state.
    state.reset();
    EXPECT_FALSE(g.valid());
    EXPECT_FALSE(t.valid());
    EXPECT_THROW(g.call(), Error);
    EXPECT_THROW(t.get("x"), Error);
}

TEST(ReferenceTest, MovedReferenceLeavesTheSourceEmpty) {
    State state;
    state.doString("function f() return 'moved' end");
    LuaFunction a = state.getFunction("f");
    LuaFunction b = std::move(a);
    EXPECT_FALSE(a.valid());
    EXPECT_EQ(b.callAs<std::string>(), "moved");
}

TEST(ReferenceTest, TableAccessAndMethodCalls) {
    State state;
    state.doString(
        "obj = {n = 2, list = {1, 2, 3}} function obj:scale(k) return self.n * k end "
        "function obj.plain(k) return k end");
    LuaTable obj = state.getTable("obj");
    EXPECT_EQ(obj.get<int>("n"), 2);
    obj.set("n", 5);
    // callMethod passes the table as self, so scale sees the n just set: 5 * 3 = 15. call passes
    // the given arguments alone, so plain gets 7 as its k.
    EXPECT_EQ(obj.callMethod("scale", 3)[0].asNumber(), 15);
    EXPECT_EQ(obj.call("plain", 7)[0].asNumber(), 7);
    EXPECT_EQ(obj.get("list").asTable().length(), 3);
    EXPECT_THROW(obj.callMethod("absent"), Error);
    int pairs = 0;
    obj.forEach(
        [&](const Value& key, const Value&) { pairs += key.kind() == Value::Kind::String; });
    // Methods are ordinary fields: n, list, scale and plain make four string keys.
    EXPECT_EQ(pairs, 4);
}

struct Holder {};

TEST(ReferenceTest, RegistryDoesNotGrowOverManyCallsPassingFunctions) {
    State state;
    int calls = 0;
    state.classes().define<Holder>("Holder").staticFunction(
        "Take", [&calls](LuaFunction f) { calls += f.callAs<int>(); });
    // A first round, so that entries created once on first use are already there when the baseline
    // is counted.
    state.doString("for i = 1, 1000 do Holder.Take(function() return 1 end) end");
    state.collectGarbage();
    int before = registrySize(state.raw());
    state.doString("for i = 1, 100000 do Holder.Take(function() return 1 end) end");
    state.collectGarbage();
    // 1000 calls from the first round and 100000 from the second, each adding the 1 its function
    // returns.
    EXPECT_EQ(calls, 101000);
    EXPECT_EQ(registrySize(state.raw()), before);
}

TEST(ReferenceTest, GlobalAndDottedPathsAndMemory) {
    State state;
    state.doString("a = {b = {c = 42}} g = 'top'");
    EXPECT_EQ(state.get("a.b.c").asNumber(), 42);
    EXPECT_EQ(state.get("g").asString(), "top");
    EXPECT_TRUE(state.get("a.x.c").isNil());
    // Plain Lua would find string.len here through the string metatable; the path lookup gives nil
    // for a field of a string.
    EXPECT_TRUE(state.get("g.len").isNil());
    std::size_t before = state.memoryInUse();
    state.doString("big = {} for i = 1, 100000 do big[i] = i end");
    // At 8 bytes or more per element, 100000 elements must add over 800000 bytes; after the
    // collection less than an eighth of that may remain.
    EXPECT_GT(state.memoryInUse(), before + 100000 * 8);
    state.doString("big = nil");
    state.collectGarbage();
    EXPECT_LT(state.memoryInUse(), before + 100000);
}

// A native callback made from a script function: Once runs it on the first
// call only and lets it go right after (also when the script raises), Every
// runs it each time and holds it as long as the callback lives.
TEST(ReferenceTest, ScriptCallbacksRunOnceOrEveryTimeAndLetTheFunctionGo) {
    using engine::lua::Calls;
    struct Case {
        const char* what;
        Calls calls;
        bool raises;
        int runs;             // after three calls
        bool heldAfterCalls;  // while the callback still exists
    };
    const Case cases[] = {
        {"once", Calls::Once, false, 1, false},
        {"once, raising", Calls::Once, true, 1, false},
        {"every time", Calls::Every, false, 3, true},
    };
    for (const Case& c : cases) {
        State state;
        // The keys of held are weak, so the table tells whether the function is still alive
        // without keeping it alive. isHeld collects first, which clears the entry of a dead
        // function.
        state.doString(R"(
            runs, held = 0, setmetatable({}, {__mode = 'k'})
            function make(raises)
                local f = function(n)
                    runs = runs + n
                    if raises then error('raised') end
                end
                held[f] = true
                return f
            end
            function isHeld()
                collectgarbage() collectgarbage()
                return next(held) ~= nil
            end
        )");
        std::function<void(int)> callback = engine::lua::callback<int>(
            state.getFunction("make").callAs<LuaFunction>(c.raises), c.calls);
        ASSERT_TRUE(callback) << c.what;
        for (int i = 0; i < 3; ++i) {
            // Only the first call can raise: Once has let the function go by then, and the next
            // two calls do nothing. runs still reaches 1, as it is increased before the error.
            if (c.raises && i == 0) {
                EXPECT_THROW(callback(1), Error) << c.what;
            } else {
                callback(1);
            }
        }
        EXPECT_EQ(state.doString("return runs").at(0).asInteger(), c.runs) << c.what;
        EXPECT_EQ(state.doString("return isHeld()").at(0).asBool(), c.heldAfterCalls) << c.what;
        // Ends the callback itself, after which the function must be free in the Every case too.
        callback = nullptr;
        EXPECT_FALSE(state.doString("return isHeld()").at(0).asBool()) << c.what;
    }
    EXPECT_FALSE(engine::lua::callback<>(LuaFunction())) << "no function, no callback";
    EXPECT_FALSE(engine::lua::callback<>(std::optional<LuaFunction>())) << "none given";
}

}  // namespace
