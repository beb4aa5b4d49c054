/*
 * Checks the script API model and the four texts written from it. The fixture registers a bound
 * class, an enumeration and annotated Lua source in a State, then builds one ApiModel from that
 * registry. The first test inspects the model itself; the others pass it to the listing, Markdown,
 * annotation and Luacheck writers. The last two outputs are Lua, so they are also run in a second
 * State and queried there.
 */
#include "engine/lua/ApiAnnotations.h"
#include "engine/lua/ApiListing.h"
#include "engine/lua/ApiLuacheck.h"
#include "engine/lua/ApiMarkdown.h"
#include "engine/lua/ApiModel.h"
#include "engine/lua/Lua.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::lua::ApiModel;
using engine::lua::State;

// Offers a plain field, a method without parameters and one with two, so that names, types and
// results can each be checked.
struct Lamp {
    bool on = false;
    int watts = 40;
    void toggle() { on = !on; }
    std::string label(const std::string& room, int floor) const {
        return room + std::to_string(floor);
    }
};

// A class described in the binder, one that is not, and annotated script code.
class ApiModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each doc call describes the entry just before it in the chain. The static property and
        // the Color enumeration get none, and Cold has no text of its own, so that undescribed()
        // has something to report.
        auto& classes = state.classes();
        classes.define<Lamp>("Home.Lamp")
            .doc("A lamp that can be switched.")
            .constructor<>()
            .doc("A new lamp, off.")
            .method("Toggle", &Lamp::toggle)
            .doc("Switches it on or off.")
            .method("Label", &Lamp::label)
            .doc("Where it hangs.", {"room", "floor"})
            .field("watts", &Lamp::watts)
            .doc("Its power.")
            .staticProperty("count", [] { return 3; })
            .enumeration("Color", {{"Warm", 0, "yellowish"}, {"Cold", 1}});
        classes.enumeration("Home.Mode", {{"Day", 0, "lights off"}, {"Night", 1, "lights on"}},
                            "When the lights go on.");
        // The script covers what the annotation reader has to tell apart: a class whose functions
        // are defined through the local alias P, a local function that must not show up, an
        // addition to Lua's own string table, a free function with variable arguments, and a
        // global value with a declared type.
        classes.annotate(R"(
---A 2D point.
---@class Point
---@field x number across
---@field zero Point the origin
Point = {}
local P = Point

---A new point.
---@param x number
---@return Point
function P.New(x) return setmetatable({x = x}, P) end

---Its length.
---@return number
function P:Length() return math.abs(self.x) end

local function hidden() end

---Splits a text.
---@param text string
---@param sep string?
---@return string[]
function string.split(text, sep) end

---Runs fn later.
---@param fn function
---@param ... any
function Later(fn, ...) end

---Called every frame.
---@type Point
Origin = Point.New(0)
)");
        // Built last, once both the bound and the annotated entries are registered.
        model = ApiModel::of(classes);
    }

    // Returns null when either the class or the member is absent, and otherwise a pointer into the
    // fixture's model. Tests use the null result to show that something is not listed.
    const ApiModel::Member* member(const std::string& cls, const std::string& name) const {
        const ApiModel::Class* c = model.findClass(cls);
        if (!c) return nullptr;
        for (const auto& m : c->members)
            if (m.name == name) return &m;
        return nullptr;
    }

    State state;
    ApiModel model;
};

// Parameter names come from the list given to doc, since a C++ signature carries none, while types
// are translated to script names: int becomes "integer" and const std::string& becomes "string".
// Functions written on the alias P must end up under Point, with New as a constructor and the
// colon form Length as a method.
TEST_F(ApiModelTest, TheModelHoldsBoundAndAnnotatedApiWithDescriptionsAndNames) {
    ASSERT_NE(model.findClass("Home.Lamp"), nullptr);
    EXPECT_EQ(model.findClass("Home.Lamp")->doc, "A lamp that can be switched.");
    ASSERT_NE(member("Home.Lamp", "Label"), nullptr);
    const auto& label = member("Home.Lamp", "Label")->overloads.at(0);
    ASSERT_EQ(label.params.size(), 2u);
    EXPECT_EQ(label.params[0].name, "room");
    EXPECT_EQ(label.params[1].type, "integer");
    EXPECT_EQ(label.results, std::vector<std::string>{"string"});
    EXPECT_EQ(member("Home.Lamp", "watts")->doc, "Its power.");

    ASSERT_NE(model.findClass("Point"), nullptr);
    EXPECT_TRUE(model.findClass("Point")->scripted);
    EXPECT_EQ(member("Point", "New")->kind, ApiModel::Kind::Constructor);
    EXPECT_EQ(member("Point", "Length")->kind, ApiModel::Kind::Method);
    EXPECT_EQ(member("Point", "x")->doc, "across");
    // A local function is not reachable from other scripts, so it is no part of the API.
    EXPECT_EQ(member("Point", "hidden"), nullptr);
    ASSERT_NE(model.findClass("string"), nullptr);
    EXPECT_TRUE(model.findClass("string")->library);
    EXPECT_EQ(member("string", "split")->overloads.at(0).params.at(1).type, "string?");
    ASSERT_EQ(model.functions.size(), 2u);  // IsNull, from the registry itself, and Later
    EXPECT_EQ(model.functions[1].name, "Later");
    EXPECT_EQ(model.functions[1].overload.params.at(1).name, "...");
    ASSERT_EQ(model.variables.size(), 1u);
    EXPECT_EQ(model.variables[0].type, "Point");

    // What is not described is listed, down to single enumeration values.
    const std::vector<std::string> missing = model.undescribed();
    // An enumeration and its values are judged separately: Color is listed for lacking a text,
    // Cold as well, but Warm is not because it has one.
    EXPECT_EQ(missing, (std::vector<std::string>{"Home.Lamp.count", "Home.Lamp.Color",
                                                 "Home.Lamp.Color.Cold"}));
}

TEST_F(ApiModelTest, TheListingShowsScriptTypesAndDescriptionsUnderTheirLines) {
    const std::string text = engine::lua::ApiListing::write(model);
    // Each part is searched for on its own, so the order of the sections is not fixed. Parts that
    // span two lines do fix that a description directly follows its entry. Signatures here show
    // types without parameter names, and variable arguments appear as "any...".
    for (const char* part : {
             "class Home.Lamp\n    A lamp that can be switched.\n",
             "  method Home.Lamp:Label(string, integer) -> string\n      Where it hangs.\n",
             "  property Home.Lamp.watts: integer (read/write)\n      Its power.\n",
             "  static property Home.Lamp.count: integer (read-only)\n",
             "  enum Home.Lamp.Color { Warm = 0 Cold = 1 }\n        Warm: yellowish\n",
             "enum Home.Mode { Day = 0 Night = 1 }\n    When the lights go on.\n",
             "class Point\n    A 2D point.\n",
             "  constructor Point.New(number) -> Point\n",
             "library string (extended)\n  function string.split(string, string?) -> string[]\n",
             "function Later(function, any...)\n    Runs fn later.\n",
             "value Origin: Point\n",
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    }
}

TEST_F(ApiModelTest, TheMarkdownReferenceHasASectionPerClassAndARowPerMember) {
    const std::string text = engine::lua::ApiMarkdown::write(model);
    // Here signatures carry names as well as types. The link target is the heading in lower case
    // with its dot removed, the way Markdown viewers commonly build anchors. Cold shows only its
    // number and Color's last column is empty, because neither has a description.
    for (const char* part : {
             "- [Home.Lamp](#homelamp): A lamp that can be switched.\n",
             "\n### Home.Lamp\n\nA lamp that can be switched.\n",
             "| `Home.Lamp:Label` | method | `(room: string, floor: integer) -> string` | Where "
             "it hangs. |\n",
             "| `Home.Lamp.Color` | enumeration | `Warm` = 0 yellowish; `Cold` = 1 |  |\n",
             "| `Later` | `(fn: function, ...: any)` | Runs fn later. |\n",
             "| `Origin` | `Point` | Called every frame. |\n",
             "| `Night` | 1 | lights on |\n",
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    }
}

TEST_F(ApiModelTest, TheAnnotationsAreLuaTheLanguageServerReads) {
    const std::string text = engine::lua::ApiAnnotations::write(model);
    // The Home table has to exist before Home.Lamp can be assigned, and the class is also given
    // its short global name Lamp. Functions get empty bodies and values are set to nil, because
    // the text is there to be read by tools.
    for (const char* part : {
             "---@meta cityclient\n",
             "Home = Home or {}\n",
             "---A lamp that can be switched.\n---@class Home.Lamp\n"
             "---@field watts integer Its power.\n---@field count integer (read-only)\n"
             "Home.Lamp = {}\nLamp = Home.Lamp\n",
             "---Where it hangs.\n---@param room string\n---@param floor integer\n"
             "---@return string\nfunction Home.Lamp:Label(room, floor) end\n",
             "---@enum Home.Lamp.Color\nHome.Lamp.Color = {\n    ---yellowish\n    Warm = 0,\n",
             "---@param sep string?\n---@return string[]\nfunction string.split(text, sep) end\n",
             "---@param ... any\nfunction Later(fn, ...) end\n",
             "---@type Point\nOrigin = nil\n",
         }) {
        EXPECT_NE(text.find(part), std::string::npos) << part << "\nin:\n" << text;
    }
    // The file is valid Lua that runs in order (namespace tables before their classes).
    State fresh;
    EXPECT_NO_THROW(fresh.doString(text, "=annotations"));
    // Reading the value back through the nested tables shows that the assignments took effect, not
    // merely that the text parsed.
    EXPECT_EQ(fresh.get("Home.Lamp.Color.Cold").asNumber(), 1);
}

// The written text is a Lua chunk that fills a global stds table, so it is run and then looked up
// by path instead of being searched as text.
TEST_F(ApiModelTest, TheLuacheckStandardListsEachGlobalsFields) {
    const std::string text = engine::lua::ApiLuacheck::write(model);
    State config;
    config.doString(text, "=luacheck standard");
    // Tells whether the dotted path leads to anything other than nil in the config that was just
    // run.
    auto has = [&](const std::string& path) { return !config.get(path).isNil(); };
    const std::string globals = "stds.cityclient.read_globals.";
    // Class tables offer constructors, statics and enumerations; methods are the instances'.
    EXPECT_TRUE(has(globals + "Lamp.fields.New"));
    EXPECT_TRUE(has(globals + "Home.fields.Lamp.fields.Color"));
    EXPECT_TRUE(has(globals + "Home.fields.Mode.fields.Night"));
    EXPECT_FALSE(has(globals + "Lamp.fields.Toggle"));
    // A script class keeps its methods in its own table, so Point.Length is a field that can be
    // read, unlike the bound method Toggle above.
    EXPECT_TRUE(has(globals + "Point.fields.Length"));
    EXPECT_TRUE(has(globals + "string.fields.split"));
    EXPECT_TRUE(has(globals + "Later"));
    // A value's fields are its class's, methods included.
    EXPECT_TRUE(has(globals + "Origin.fields.Length"));
    // A name that Point does not have must be missing, which shows that Origin has a real field
    // list and does not accept just any name.
    EXPECT_FALSE(has(globals + "Origin.fields.Lenght"));
}

}  // namespace
