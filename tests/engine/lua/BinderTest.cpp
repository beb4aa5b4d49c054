/*
 * Exercises the binder that exposes C++ types to Lua: overloads, properties, statics,
 * enumerations, inheritance, object identity, error messages and the textual dump. The fixture
 * registers Counter, Shape and Square on a new state for each test, and the tests then run Lua
 * chunks against those names. Shape::created is static and so outlives a single test: Square's
 * constructor counts in it, and Lua reads it as Counter.made.
 */
#include "engine/lua/Lua.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using engine::lua::Error;
using engine::lua::State;

struct Shape {
    virtual ~Shape() = default;
    virtual std::string kind() const { return "shape"; }
    double area() const { return width * height; }
    double width = 1.0;
    double height = 1.0;
    static int created;
};
int Shape::created = 0;

struct Square : Shape {
    explicit Square(double side) {
        width = height = side;
        // Counts only constructions from a side length; copying a Square does not pass here.
        ++created;
    }
    std::string kind() const override { return "square"; }
    void grow(double by) { width = height = width + by; }
};

struct Counter {
    int value = 0;
    std::string label = "counter";
    // Each overload answers with a different text, so the result tells which one the binder
    // picked.
    std::string describe() const { return "none"; }
    std::string describe(int n) const { return "int " + std::to_string(n); }
    std::string describe(const std::string& s) const { return "string " + s; }
    std::string describe(int a, int b) const { return "pair " + std::to_string(a + b); }
    int get() const { return value; }
    void set(int v) { value = v; }
};

class BinderTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& classes = state.classes();
        // Each describe overload needs a static_cast, since &Counter::describe alone does not say
        // which one is meant. The four registrations share the name Describe and form one overload
        // set. made gets a getter alone, which makes it read-only.
        classes.define<Counter>("Counter")
            .constructor<>()
            .method("Describe", static_cast<std::string (Counter::*)() const>(&Counter::describe))
            .method("Describe",
                    static_cast<std::string (Counter::*)(int) const>(&Counter::describe))
            .method("Describe", static_cast<std::string (Counter::*)(const std::string&) const>(
                                    &Counter::describe))
            .method("Describe",
                    static_cast<std::string (Counter::*)(int, int) const>(&Counter::describe))
            .property("value", &Counter::get, &Counter::set)
            .field("label", &Counter::label)
            .staticFunction("Twice", [](int x) { return 2 * x; })
            .staticProperty("made", [] { return Shape::created; })
            .enumeration("Mode", {{"Off", 0}, {"On", 1}});
        classes.define<Shape>("Geo.Shape")
            .method("Area", &Shape::area)
            .method("Kind", &Shape::kind)
            .field("width", &Shape::width);
        classes.define<Square>("Geo.Square")
            .base<Shape>()
            .constructor<double>()
            .method("Grow", &Square::grow);
        classes.extend<Counter>().staticFunction("AreaOf",
                                                 [](const Shape& shape) { return shape.area(); });
        classes.enumeration("Geo.Align", {{"Left", 0}, {"Center", 1}, {"Right", 2}});
    }

    std::string run(const std::string& chunk) { return state.doString(chunk)[0].asString(); }

    State state;
};

TEST_F(BinderTest, OverloadIsChosenByArgumentCountAndType) {
    struct Case {
        const char* call;
        const char* expected;
    };
    // A Lua number can also convert to a string parameter, yet Describe(4) must reach the int
    // overload and only the text 'x' the string one.
    const Case cases[] = {
        {"c:Describe()", "none"},
        {"c:Describe(4)", "int 4"},
        {"c:Describe('x')", "string x"},
        {"c:Describe(2, 3)", "pair 5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(std::string("local c = Counter.New() return ") + c.call), c.expected)
            << c.call;
    }
}

TEST_F(BinderTest, NoMatchingOverloadNamesTheArguments) {
    try {
        state.doString("Counter.New():Describe(true)");
        FAIL() << "expected an error";
    } catch (const Error& e) {
        // The object before the colon counts as the first argument, so the message lists Counter
        // ahead of boolean.
        EXPECT_NE(std::string(e.what()).find(
                      "no overload of 'Counter:Describe' takes (Counter, boolean)"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(BinderTest, PropertiesReadAndWrite) {
    EXPECT_EQ(run("local c = Counter() c.value = 41 c.value = c.value + 1 "
                  "c.label = 'x' .. c.label return c.value .. c.label"),
              "42xcounter");
}

TEST_F(BinderTest, ReadOnlyAndUnknownPropertiesRaise) {
    struct Case {
        const char* chunk;
        const char* message;
    };
    // made has no setter. Writing an unknown name on an object raises too, rather than adding a
    // field to it.
    const Case cases[] = {
        {"Counter.made = 3", "property 'made' of Counter is read-only"},
        {"Geo.Square(2).nothing = 1", "Geo.Square has no property 'nothing'"},
    };
    for (const auto& c : cases) {
        try {
            state.doString(c.chunk);
            ADD_FAILURE() << c.chunk;
        } catch (const Error& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST_F(BinderTest, StaticsUseTheDotAndClassesLiveUnderTheirNamespace) {
    // The counter is static and other tests build squares in the same process, so it is reset
    // before the exact count below.
    Shape::created = 0;
    EXPECT_EQ(state.doString("return Counter.Twice(21)")[0].asNumber(), 42);
    EXPECT_EQ(
        state.doString("local a = Geo.Square(1) local b = Square.New(2) return Counter.made")[0]
            .asNumber(),
        2);
    EXPECT_EQ(state.doString("return rawequal(Geo.Square, Square)")[0].asBool(), true);
}

TEST_F(BinderTest, SubclassOffersBaseMembersAndIsAcceptedAsBase) {
    // Square(3) grows to 4 by 4, then only the width goes to 5, so the area is 5 * 4 = 20.
    // Counter.AreaOf gets the same object as a const Shape reference and agrees.
    EXPECT_EQ(run("local s = Square(3) s:Grow(1) s.width = s.width + 1 "
                  "return s:Kind() .. ' ' .. s:Area() .. ' ' .. Counter.AreaOf(s)"),
              "square 20 20");
}

TEST_F(BinderTest, WrongObjectTypeIsAnArgumentError) {
    try {
        // The leading = makes Lua use the chunk name as it stands, so the message starts with
        // case:1.
        state.doString("Counter.AreaOf(Counter())", "=case");
        FAIL();
    } catch (const Error& e) {
        EXPECT_EQ(std::string(e.what()),
                  "case:1: bad argument #1 to 'Counter.AreaOf' (Geo.Shape expected, got Counter)");
    }
}

TEST_F(BinderTest, EnumerationsAreTablesOfIntegers) {
    EXPECT_EQ(
        state.doString("return Counter.Mode.On + Geo.Align.Right + Align.Center")[0].asNumber(), 4);
}

// A class is declared once; members from elsewhere come through extend, which
// needs the declaration first.
TEST_F(BinderTest, AClassIsDeclaredOnceAndExtendedAfterItsDeclaration) {
    struct Undeclared {};
    EXPECT_THROW(state.classes().define<Counter>("Counter"), std::logic_error);
    // A new name does not help: the C++ type itself may be declared just once per state.
    EXPECT_THROW(state.classes().define<Counter>("Other"), std::logic_error);
    EXPECT_THROW(state.classes().extend<Undeclared>(), std::logic_error);
    state.classes().extend<Counter>().staticFunction("Three", [] { return 3; });
    EXPECT_EQ(state.doString("return Counter.Three() + Counter.Twice(1)")[0].asNumber(), 5);
}

TEST_F(BinderTest, OneUserdataPerObject) {
    // The square lives on the stack and Lua gets a raw pointer to it. The state is a fixture
    // member and outlives it, so chunks must not use the object after this test body.
    Square square(2);
    state.classes().extend<Counter>().staticFunction("Same",
                                                     [&square]() -> Shape* { return &square; });
    // Equal userdata matter for table keys: t[b] finds the entry stored under a only if both are
    // the same Lua object.
    EXPECT_TRUE(
        state
            .doString(
                "local a, b = Counter.Same(), Counter.Same() "
                "local t = {[a] = 1} return rawequal(a, b) and t[b] == 1 and a:Kind() == 'square'")
                [0]
            .asBool());
}

TEST_F(BinderTest, DumpListsClassesMembersAndSignatures) {
    std::string dump = state.classes().dump();
    // The trailing line breaks pin the end of each entry, so class Counter would not match a line
    // that goes on with a base class. AreaOf was added through extend and still appears as a
    // Counter static.
    for (const char* line : {
             "class Counter\n",
             "  constructor Counter.New() -> Counter\n",
             "  method Counter:Describe(integer, integer) -> string\n",
             "  property Counter.value: integer (read/write)\n",
             "  property Counter.label: string (read/write)\n",
             "  static Counter.Twice(integer) -> integer\n",
             "  static property Counter.made: integer (read-only)\n",
             "  enum Counter.Mode { Off = 0 On = 1 }\n",
             "class Geo.Square : Geo.Shape\n",
             "  constructor Geo.Square.New(number) -> Geo.Square\n",
             "  static Counter.AreaOf(Geo.Shape) -> number\n",
             "enum Geo.Align { Left = 0 Center = 1 Right = 2 }\n",
         }) {
        EXPECT_NE(dump.find(line), std::string::npos) << line << "\nin:\n" << dump;
    }
}

}  // namespace
