/*
 * Checks GlobalPath, which keeps a dotted name such as "Bench.add" and resolves it in the Lua
 * globals at each use. The fixture loads a few global tables and a bound class, then records the
 * stack height that calls must return to. The tests redefine the functions behind a path, compare
 * it with State's own call by text, make lookups fail, use paths inside bound calls, and finally
 * watch the registry entries and close the state under a living path.
 */
#include "engine/lua/Lua.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using engine::lua::Error;
using engine::lua::GlobalPath;
using engine::lua::State;
using engine::lua::Value;

struct Probe {};

// Child has greet only through its metatable, and spread returns its arguments unchanged, so the
// number of results equals the number of arguments.
constexpr const char* kScript = R"(
    Bench = {value = 5, add = function(a, b) return a + b end}
    Base = {greet = function() return 'base' end}
    Child = setmetatable({}, {__index = Base})
    Deep = {Inner = {spread = function(...) return ... end}}
)";

class GlobalPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        state.classes()
            .define<Probe>("Probe")
            .staticFunction("Relay",
                            [this](const std::string& path, double a, double b) {
                                return GlobalPath(state.raw(), path).callAs<double>(a, b);
                            })
            .staticFunction(
                "Spread",
                [this] {
                    return static_cast<double>(
                        GlobalPath(state.raw(), "Deep.Inner.spread").call(1, 2, 3).size());
                })
            .staticProperty("Broken", []() -> int { throw std::runtime_error("sensor offline"); });
        state.doString(kScript);
        top = lua_gettop(state.raw());
    }

    // The message of the Error a call throws, or "" when it succeeds.
    template <class F>
    static std::string errorOf(F&& f) {
        // Catches Error alone; another exception type leaves the helper and fails the test.
        try {
            f();
        } catch (const Error& e) {
            return e.what();
        }
        return "";
    }

    State state;
    int top = 0;
};

TEST_F(GlobalPathTest, EachCallSeesTheCurrentDefinition) {
    GlobalPath add(state.raw(), "Bench.add");
    EXPECT_EQ(add.callAs<double>(2, 3), 5);
    state.doString("function Bench.add(a, b) return a * b end");
    EXPECT_EQ(add.callAs<double>(2, 3), 6);
    // Replaces the whole table, not just the function, so a path that had kept the old Bench would
    // still multiply and give 6 instead of 2 - 3 = -1.
    state.doString("Bench = {add = function(a, b) return a - b end}");
    EXPECT_EQ(add.callAs<double>(2, 3), -1);
    EXPECT_EQ(add.get().kind(), Value::Kind::Function);
    EXPECT_EQ(lua_gettop(state.raw()), top);
}

TEST_F(GlobalPathTest, KeptAndTextPathsResolveAlike) {
    struct Case {
        const char* path;
        const char* result;  // the call's first result as text, or the error
    };
    // The last two rows step into a number and into a function. Plain Lua would raise an indexing
    // error there; the expected message is the same as for a missing name, with the full path in
    // it.
    const std::vector<Case> cases = {
        {"Bench.add", "3"},
        {"Child.greet", "base"},  // inherited through __index
        {"Missing.add", "attempt to call 'Missing.add' (not a function)"},
        {"Bench.missing", "attempt to call 'Bench.missing' (not a function)"},
        {"Bench.value", "attempt to call 'Bench.value' (not a function)"},
        {"Bench.value.x", "attempt to call 'Bench.value.x' (not a function)"},
        {"Bench.add.x", "attempt to call 'Bench.add.x' (not a function)"},
    };
    // Turns the first result into text so that one column can hold numbers and strings: add(1, 2)
    // gives 3, compared as "3".
    auto firstResult = [](const std::vector<Value>& results) {
        const Value& v = results.at(0);
        return v.kind() == Value::Kind::Number ? std::to_string(static_cast<int>(v.asNumber()))
                                               : v.asString();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        GlobalPath kept(state.raw(), c.path);
        std::string viaKept, viaText;
        std::string keptError = errorOf([&] { viaKept = firstResult(kept.call(1, 2)); });
        std::string textError = errorOf([&] { viaText = firstResult(state.call(c.path, 1, 2)); });
        // An empty error text means the call succeeded, and then its result is compared instead.
        EXPECT_EQ(keptError.empty() ? viaKept : keptError, c.result);
        EXPECT_EQ(textError.empty() ? viaText : textError, c.result);
        EXPECT_EQ(lua_gettop(state.raw()), top);
    }
}

TEST_F(GlobalPathTest, FailingLookupsThrowInsteadOfEscapingUnprotected) {
    // From here on, reading an undefined global raises an error instead of giving nil. The lookup
    // itself can now fail, before any call starts, and Lua ends the process through its panic
    // function when an error is raised with no protected call around it.
    state.doString(
        "setmetatable(_G, {__index = function(_, k) error('undeclared global ' .. k, 2) end})");
    GlobalPath missing(state.raw(), "Missing.add");
    EXPECT_NE(errorOf([&] { missing.call(); }).find("undeclared global Missing"),
              std::string::npos);
    EXPECT_NE(errorOf([&] { state.call("Missing.add"); }).find("undeclared global Missing"),
              std::string::npos);
    EXPECT_NE(errorOf([&] { state.get("Missing"); }).find("undeclared global Missing"),
              std::string::npos);
    // Here the failure starts in a C++ getter, which the lookup runs when it reads the last part
    // of the path.
    EXPECT_NE(errorOf([&] { state.get("Probe.Broken"); }).find("sensor offline"),
              std::string::npos);
    EXPECT_NE(
        errorOf([&] { GlobalPath(state.raw(), "Probe.Broken").get(); }).find("sensor offline"),
        std::string::npos);
    EXPECT_EQ(lua_gettop(state.raw()), top);
    // Present names still resolve, and the state stays usable.
    EXPECT_EQ(GlobalPath(state.raw(), "Bench.add").callAs<double>(1, 2), 3);
    EXPECT_EQ(state.get("Bench.value").asNumber(), 5);
}

TEST_F(GlobalPathTest, DeepPathsReturnEveryResultAtTopLevelAndFromNativeCalls) {
    GlobalPath spread(state.raw(), "Deep.Inner.spread");
    std::vector<Value> results = spread.call(1, std::string("two"), 3);
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0].asNumber(), 1);
    EXPECT_EQ(results[1].asString(), "two");
    EXPECT_EQ(results[2].asNumber(), 3);
    EXPECT_EQ(state.call("Deep.Inner.spread", 1, 2).size(), 2u);
    EXPECT_EQ(lua_gettop(state.raw()), top);
    // From inside a bound call the handler is not at the stack's bottom.
    EXPECT_EQ(state.doString("return Probe.Spread()")[0].asNumber(), 3);
    EXPECT_EQ(state.doString("return Probe.Relay('Bench.add', 4, 5)")[0].asNumber(), 9);
    // The Error thrown inside Relay becomes a Lua error that pcall catches. The text is searched,
    // not compared whole, as a position may stand before it.
    auto failed = state.doString("return pcall(Probe.Relay, 'Missing.add', 1, 2)");
    EXPECT_FALSE(failed[0].asBool());
    EXPECT_NE(failed[1].asString().find("attempt to call 'Missing.add'"), std::string::npos);
    EXPECT_EQ(lua_gettop(state.raw()), top);
}

// How many registry values are the string `text`.
int registryStrings(lua_State* L, const char* text) {
    int n = 0;
    lua_pushnil(L);
    while (lua_next(L, LUA_REGISTRYINDEX)) {
        // The type test comes first because lua_tostring gives null for values such as tables, and
        // a std::string cannot be built from null.
        if (lua_type(L, -1) == LUA_TSTRING && std::string(lua_tostring(L, -1)) == text) ++n;
        // Drops the value but keeps the key, which lua_next needs to find the next entry.
        lua_pop(L, 1);
    }
    return n;
}

TEST(GlobalPathLifetime, PartsAreReleasedAndAClosedStateIsNotTouched) {
    auto state = std::make_unique<State>();
    state->doString("function f() return 1 end");
    lua_State* L = state->raw();
    {
        GlobalPath a(L, "partA.partB");
        GlobalPath moved = std::move(a);
        EXPECT_FALSE(a.valid());
        // Still one entry after the move: it changed owner and was neither copied nor dropped.
        EXPECT_EQ(registryStrings(L, "partB"), 1);
        a = GlobalPath(L, "f");
        // Assigning over a path that holds parts has to release them first-hand: partB falls to 0
        // while f, taken over from a, stays.
        moved = std::move(a);
        EXPECT_EQ(registryStrings(L, "partB"), 0);
        EXPECT_EQ(moved.callAs<int>(), 1);
        EXPECT_EQ(registryStrings(L, "f"), 1);
    }
    EXPECT_EQ(registryStrings(L, "f"), 0);

    GlobalPath f(L, "f");
    // Closes the Lua state, so L must not be used below. The path has to know by itself that its
    // state is gone: get gives nil and call throws.
    state.reset();
    EXPECT_FALSE(f.valid());
    EXPECT_TRUE(f.get().isNil());
    EXPECT_THROW(f.call(), Error);
}

}  // namespace
