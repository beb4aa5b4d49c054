/*
 * Checks the engine's base Lua scripts by running small chunks in a fresh interpreter and
 * comparing what they return. The fixture opens the native modules, installs the scripts and
 * starts them before each test body, so chunks can use globals such as Vector3, EventTable and
 * Json at once. The last test needs no interpreter: it compares the bundle list with the expected
 * order and with the folders on disk.
 */
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/lua/NativeModules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

class BaseScriptsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::lua::NativeModules::open(state.raw());
        engine::lua::BaseScripts::install(state);
        engine::lua::BaseScripts::start(state);
    }
    engine::lua::State state;
};

TEST_F(BaseScriptsTest, ValueTypesBehaveLikeValues) {
    struct Case {
        const char* expression;
        const char* expected;
    };
    // Lerp clamps its factor: 7 acts as 1 and gives (1, 1, 1). The unit of a zero vector is the
    // zero vector, so no division by zero shows up. In the first row (1, 2, 3) * 2 is (2, 4, 6),
    // and taking away one leaves (1, 3, 5).
    const Case cases[] = {
        {"tostring(Vector3(1, 2, 3) * 2 - Vector3.one)", "(1.00, 3.00, 5.00)"},
        {"tostring(Vector3(3, 0, 4).unit)", "(0.60, 0.00, 0.80)"},
        {"Vector3(3, 0, 4).length", "5"},
        {"tostring(Vector3.Lerp(Vector3.zero, Vector3(10, 0, 0), 0.25))", "(2.50, 0.00, 0.00)"},
        {"tostring(Vector3.Lerp(Vector3.zero, Vector3.one, 7))", "(1.00, 1.00, 1.00)"},
        {"tostring(Vector3.Cross(Vector3.right, Vector3.up))", "(0.00, 0.00, 1.00)"},
        {"tostring(-Vector2(1, -2) / 2)", "(-0.50, 1.00)"},
        {"tostring(Vector2.Lerp(Vector2.zero, Vector2.one, 0.5))", "(0.50, 0.50)"},
        {"tostring(Color.Lerp(Color.black, Color.white, 0.5))", "RGBA(0.500, 0.500, 0.500, 1.000)"},
        {"tostring(Quaternion.AngleAxis(90, Vector3.up) * Vector3.forward)", "(1.00, 0.00, 0.00)"},
        {"tostring(Vector3(0, 0, 0).unit)", "(0.00, 0.00, 0.00)"},
        // Constants are fresh: changing one does not change the next.
        {"(function() local z = Vector3.zero z.x = 5 return tostring(Vector3.zero) end)()",
         "(0.00, 0.00, 0.00)"},
    };
    for (const auto& c : cases) {
        auto results = state.doString(std::string("return ") + c.expression);
        // A number is cut to an int before the text comparison, so 5 becomes "5"; a row whose
        // result has a fraction must go through tostring in Lua instead.
        std::string text = results[0].kind() == engine::lua::Value::Kind::Number
                               ? std::to_string(static_cast<int>(results[0].asNumber()))
                               : results[0].asString();
        EXPECT_EQ(text, c.expected) << c.expression;
    }
}

TEST_F(BaseScriptsTest, EventTablesAddRemoveAndSnapshot) {
    // The first call logs b1, and b's Remove(a) already counts for the running call. In the second
    // call b removes a again, which does no harm when a is gone. Adding a twice leaves nothing
    // behind after the removal, hence the count of 1.
    auto results = state.doString(R"(
        local e = EventTable.New('test')
        local seen = {}
        local function a(x) seen[#seen + 1] = 'a' .. x end
        local function b(x) seen[#seen + 1] = 'b' .. x e:Remove(a) end
        e:Add(b) e:Add(a) e:Add(a)
        e(1)  -- b removes a while the call runs: a is skipped
        e(2)
        return table.concat(seen, ' '), e:Count())");
    EXPECT_EQ(results[0].asString(), "b1 b2");
    EXPECT_EQ(results[1].asNumber(), 1);
}

TEST_F(BaseScriptsTest, HelpersAndReflection) {
    EXPECT_EQ(state.doString("return table.concat(string.split('a,b,,c', ','), '|')")[0].asString(),
              "a|b||c");
    EXPECT_EQ(state.doString("return Json.Encode(Json.Decode('{\"k\":[1,2]}').k)")[0].asString(),
              "[1,2]");
    // Malformed JSON yields nil instead of raising an error.
    EXPECT_TRUE(state.doString("return Json.Decode('{oops') == nil")[0].asBool());
    EXPECT_TRUE(state
                    .doString("local l = List.New({1, 2}) l:Add(3) l:Remove(1) "
                              "return l:Count() == 2 and l:Contains(3) and not l:Contains(1)")[0]
                    .asBool());
    EXPECT_TRUE(state
                    .doString("return Reflection.HasMember('BindingRegistry', 'Members') and "
                              "not Reflection.HasMember('BindingRegistry', 'Nope')")[0]
                    .asBool());
    EXPECT_TRUE(state.doString("return JitHelper.Version():find('LuaJIT') == 1")[0].asBool());
}

TEST(BaseScriptBundlesTest, SevenBundlesInLoadOrderEachWithItsFolder) {
    const auto& bundles = engine::lua::BaseScripts::bundles();
    // Stops the test on a wrong count, because the loop below indexes order by the bundle
    // position.
    ASSERT_EQ(bundles.size(), 7u);
    const char* order[] = {"base", "jit", "json", "misc", "engine", "system", "reflection"};
    for (size_t i = 0; i < bundles.size(); ++i) {
        EXPECT_EQ(bundles[i].directory, order[i]);
        EXPECT_EQ(bundles[i].name, std::string("lua/lua_") + order[i]);
        EXPECT_TRUE(std::filesystem::is_directory(engine::lua::BaseScripts::directory() + "/" +
                                                  bundles[i].directory))
            << bundles[i].directory;
    }
}

}  // namespace
