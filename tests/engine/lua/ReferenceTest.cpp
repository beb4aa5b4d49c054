#include "engine/lua/Lua.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::lua::Error;
using engine::lua::LuaFunction;
using engine::lua::LuaTable;
using engine::lua::State;
using engine::lua::Value;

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
    f.release();
    EXPECT_FALSE(f.valid());
    EXPECT_THROW(f.call(), Error);
    EXPECT_EQ(g.callAs<int>(), 1);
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
    EXPECT_EQ(obj.callMethod("scale", 3)[0].asNumber(), 15);
    EXPECT_EQ(obj.call("plain", 7)[0].asNumber(), 7);
    EXPECT_EQ(obj.get("list").asTable().length(), 3);
    EXPECT_THROW(obj.callMethod("absent"), Error);
    int pairs = 0;
    obj.forEach(
        [&](const Value& key, const Value&) { pairs += key.kind() == Value::Kind::String; });
    EXPECT_EQ(pairs, 4);
}

struct Holder {};

TEST(ReferenceTest, RegistryDoesNotGrowOverManyCallsPassingFunctions) {
    State state;
    int calls = 0;
    state.classes().define<Holder>("Holder").staticFunction(
        "Take", [&calls](LuaFunction f) { calls += f.callAs<int>(); });
    state.doString("for i = 1, 1000 do Holder.Take(function() return 1 end) end");
    state.collectGarbage();
    int before = registrySize(state.raw());
    state.doString("for i = 1, 100000 do Holder.Take(function() return 1 end) end");
    state.collectGarbage();
    EXPECT_EQ(calls, 101000);
    EXPECT_EQ(registrySize(state.raw()), before);
}

TEST(ReferenceTest, GlobalAndDottedPathsAndMemory) {
    State state;
    state.doString("a = {b = {c = 42}} g = 'top'");
    EXPECT_EQ(state.get("a.b.c").asNumber(), 42);
    EXPECT_EQ(state.get("g").asString(), "top");
    EXPECT_TRUE(state.get("a.x.c").isNil());
    EXPECT_TRUE(state.get("g.len").isNil());
    std::size_t before = state.memoryInUse();
    state.doString("big = {} for i = 1, 100000 do big[i] = i end");
    EXPECT_GT(state.memoryInUse(), before + 100000 * 8);
    state.doString("big = nil");
    state.collectGarbage();
    EXPECT_LT(state.memoryInUse(), before + 100000);
}

}  // namespace
