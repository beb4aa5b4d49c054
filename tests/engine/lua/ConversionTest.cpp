/*
 * Checks how values cross between Lua and C++ in both directions: numbers, text, booleans, byte
 * strings, lists, string maps and the vector, color and quaternion types. Each static function of
 * Probe takes or returns one C++ type, so a chunk that calls it tests one conversion. Tests read
 * the result through eval, or through errorOf when the call is meant to be refused.
 */
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using engine::lua::Bytes;
using engine::lua::Error;
using engine::lua::RoundedInt;
using engine::lua::State;

struct Probe {};

class ConversionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The base scripts supply Vector3, Color and Quaternion in Lua, whose metatables the later
        // tests rely on.
        engine::lua::BaseScripts::install(state);
        engine::lua::BaseScripts::start(state);
        // Probe is an empty type that only gives the functions a name to live under. Flag negates,
        // Text appends and Up adds to its input, so a correct answer shows that the value was
        // really read in C++.
        state.classes()
            .define<Probe>("Probe")
            .staticFunction("Int", [](int v) { return v; })
            .staticFunction("Rounded", [](RoundedInt v) { return v.value; })
            .staticFunction("Long", [](std::int64_t v) { return v; })
            .staticFunction("Float", [](float v) { return v; })
            .staticFunction("Flag", [](bool v) { return !v; })
            .staticFunction("Text", [](const std::string& s) { return s + "!"; })
            .staticFunction("Size", [](const Bytes& b) { return static_cast<int>(b.size()); })
            .staticFunction("Echo", [](const Bytes& b) { return b; })
            .staticFunction("Sum",
                            [](const std::vector<int>& v) {
                                int sum = 0;
                                for (int x : v)
                                    sum += x;
                                return sum;
                            })
            .staticFunction("Keys",
                            [](const std::map<std::string, double>& m) {
                                std::string keys;
                                for (const auto& [k, v] : m)
                                    keys += k + "=" + std::to_string(int(v)) + ";";
                                return keys;
                            })
            .staticFunction("Up", [](glm::vec3 v) { return v + glm::vec3(0, 1, 0); })
            .staticFunction("Tint", [](glm::vec4 c) { return c * 0.5f; })
            .staticFunction("Turn", [](glm::quat q) { return q; })
            .staticFunction("Names", [] {
                return std::vector<std::string>{"a", "b"};
            });
    }

    engine::lua::Value eval(const std::string& chunk) {
        return std::move(state.doString(chunk)[0]);
    }

    std::string errorOf(const std::string& chunk) {
        try {
            state.doString(chunk, "=t");
        } catch (const Error& e) {
            return e.what();
        }
        // Returned when the chunk runs through, so a missing error shows up as a readable
        // mismatch.
        return "no error";
    }

    State state;
};

TEST_F(ConversionTest, NumbersCrossWithTheirRules) {
    struct Case {
        const char* chunk;
        double expected;
    };
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4. 2147483647 is the largest
    // 32-bit int, and 9007199254740992 is 2 to the 53rd, up to which a double holds every integer
    // exactly.
    const Case cases[] = {
        {"return Probe.Int(-7)", -7},
        {"return Probe.Int(2147483647)", 2147483647},
        {"return Probe.Rounded(2.5)", 2},
        {"return Probe.Rounded(3.5)", 4},
        {"return Probe.Rounded(-2.5)", -2},
        {"return Probe.Rounded(1.4)", 1},
        {"return Probe.Long(9007199254740992)", 9007199254740992.0},
        {"return Probe.Long(-4294967296)", -4294967296.0},
        {"return Probe.Float(0.5)", 0.5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(eval(c.chunk).asNumber(), c.expected) << c.chunk;
}

TEST_F(ConversionTest, BadNumbersAreRejectedClearly) {
    struct Case {
        const char* chunk;
        const char* message;
    };
    // Int takes no rounding, no value past 2147483647 and no numeric string, while Text below does
    // accept a number. Element positions in messages count from 1 as in Lua, so the 'x' in {1,
    // 'x'} is element 2.
    const Case cases[] = {
        {"Probe.Int(1.5)", "t:1: bad argument #1 to 'Probe.Int' (integer expected, got 1.5)"},
        {"Probe.Int(2147483648)",
         "t:1: bad argument #1 to 'Probe.Int' (number 2147483648 is out of range)"},
        {"Probe.Int('3')", "t:1: bad argument #1 to 'Probe.Int' (number expected, got string)"},
        {"Probe.Int()", "t:1: bad argument #1 to 'Probe.Int' (number expected, got no value)"},
        {"Probe.Flag(1)", "t:1: bad argument #1 to 'Probe.Flag' (boolean expected, got number)"},
        {"Probe.Sum({1, 'x'})",
         "t:1: bad argument #1 to 'Probe.Sum' (element 2: number expected, got string)"},
        {"Probe.Keys({a = 1, [2] = 3})",
         "t:1: bad argument #1 to 'Probe.Keys' (string keys expected, got a number key)"},
        {"Probe.Up({x = 1, y = 2})",
         "t:1: bad argument #1 to 'Probe.Up' (Vector3 expected, field 'z' is not a number)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.chunk), c.message) << c.chunk;
}

TEST_F(ConversionTest, TextAndBooleans) {
    EXPECT_EQ(eval("return Probe.Text('héllo')").asString(), "héllo!");
    EXPECT_EQ(eval("return Probe.Text(12)").asString(), "12!");
    EXPECT_TRUE(eval("return Probe.Flag(false)").asBool());
}

TEST_F(ConversionTest, ByteStringsKeepEmbeddedZeros) {
    EXPECT_EQ(eval("return Probe.Size('a\\0b\\0\\0')").asNumber(), 5);
    EXPECT_EQ(eval("return Probe.Echo('\\0\\255\\0') == '\\0\\255\\0'").asBool(), true);
    // The explicit length 4 is needed because the plain C string constructor would stop at the
    // first zero byte and keep only x.
    std::string payload("x\0y\0", 4);
    auto results = state.call("Probe.Echo", Bytes(payload.begin(), payload.end()));
    EXPECT_EQ(results[0].asString(), payload);
}

TEST_F(ConversionTest, TablesBecomeListsAndStringMaps) {
    EXPECT_EQ(eval("return Probe.Sum({1, 2, 3, 4})").asNumber(), 10);
    EXPECT_EQ(eval("return Probe.Sum({})").asNumber(), 0);
    // std::map iterates in key order, so the text is a=1;b=2; whatever order Lua walks the table
    // in.
    EXPECT_EQ(eval("return Probe.Keys({b = 2, a = 1})").asString(), "a=1;b=2;");
    EXPECT_EQ(eval("local n = Probe.Names() return #n .. n[1] .. n[2]").asString(), "2ab");
}

TEST_F(ConversionTest, ValueTypesComeBackWithTheirMetatables) {
    // The + needs the Vector3 metatable on the returned value: (0, 1, 0) plus (1, 1, 1) is (1, 2,
    // 1).
    EXPECT_EQ(eval("local v = Probe.Up(Vector3.zero) return tostring(v + Vector3.one)").asString(),
              "(1.00, 2.00, 1.00)");
    // Up turns (3, 0, 4) into (3, 1, 4), so the length is the square root of 26.
    EXPECT_EQ(eval("return Probe.Up(Vector3(3, 0, 4)):Length()").asNumber(),
              std::sqrt(9.0 + 1.0 + 16.0));
    EXPECT_EQ(eval("return tostring(Probe.Tint(Color(1, 0.5, 0, 1)))").asString(),
              "RGBA(0.500, 0.250, 0.000, 0.500)");
    // A tolerance is used here because the quaternion passes through single precision floats.
    EXPECT_NEAR(eval("local q = Probe.Turn(Quaternion.AngleAxis(90, Vector3.up)) "
                     "return Quaternion.Angle(q, Quaternion.identity)")
                    .asNumber(),
                90.0, 1e-3);
}

}  // namespace
