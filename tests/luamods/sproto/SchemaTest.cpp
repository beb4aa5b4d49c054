/*
 * Checks how binary schemas are loaded, refused, looked up, shared through slots and dumped.
 * Well-formed schemas come from SchemaBuilder, while the helpers below assemble schema structs
 * member by member, so that a test can leave out or spoil a single part. The bytes go into Lua as
 * globals, and the chunks report what the core functions return. Refusal shows as newproto
 * returning no value at all, which the tests detect by counting results.
 */
#include <gtest/gtest.h>

#include "luamods/sproto/SprotoLua.h"
#include "luamods/sproto/SprotoSchemaBuilder.h"

namespace sprototest {
namespace {

// Builds the outermost schema struct: member 0 is the array of types and member 1 the array of
// protocols. References between types are positions in the first array, so the order of the
// arguments matters.
std::string group(const std::vector<std::string>& types,
                  const std::vector<std::string>& protocols = {}) {
    WireStruct g;
    g.data(0, itemArray(types));
    // Without protocols the member is left out entirely, not written as an empty array.
    if (!protocols.empty()) g.data(1, itemArray(protocols));
    return g.bytes();
}

// Encodes one type with its name as member 0 and its fields, already encoded, as member 1.
std::string type(const std::string& name, const std::vector<std::string>& fields) {
    return WireStruct().data(0, name).data(1, itemArray(fields)).bytes();
}

// Writes a plain integer field. Member 0 is the name, member 1 the builtin kind, where 0 is
// integer and 2 string, and member 3 the tag. A struct field has member 2, the index of its type,
// in place of member 1.
std::string intField(const std::string& name, int tag) {
    return WireStruct().data(0, name).integer(1, 0).integer(3, tag).bytes();
}

// A schema whose type 0 is "Item{id 0:integer; name 1:string; sub 2:Item}".
std::string itemType() {
    // The field sub refers to type index 0, so Item must come first in the group for the reference
    // to mean itself.
    return type("Item", {intField("id", 0),
                         WireStruct().data(0, "name").integer(1, 2).integer(3, 1).bytes(),
                         WireStruct().data(0, "sub").integer(2, 0).integer(3, 2).bytes()});
}

class SprotoSchemaTest : public SprotoLua {};

// Pins the exact bytes. The lengths nest: the field struct takes 15 bytes (0F), with its length 19
// (13), the type 34 (22), and the array of types 38 (26). In the field's entries 0000 0200 0100
// 0200 the name is a data item, builtin is 0, one tag is skipped and the tag is 0. The encoded
// message ends in 0C00, which is 12 / 2 - 1 = 5.
TEST_F(SprotoSchemaTest, BuilderWritesTheCompilerLayout) {
    std::string schema = SchemaBuilder().type("P", {{"a", 0, "integer"}}).build();
    EXPECT_EQ(toHex(schema), toHex(fromHex("0100 0000 26000000 22000000 0200 0000 0000 01000000 "
                                           "50 13000000 0F000000 0400 0000 0200 0100 0200 "
                                           "01000000 61")));
    loadSchema(schema, {"P"});
    EXPECT_EQ(run("return hex(core.encode(P, {a=5}))"), std::vector<std::string>{"01000C00"});
}

// The bytes 0000 are a struct without entries, here a schema with no types at all. Looking up a
// type in it gives zero results, not a nil. Bare has no field array, and encoding {x=1} with it
// drops the unknown key and yields an empty struct.
TEST_F(SprotoSchemaTest, EmptySchemaAndEmptyTypeAreValid) {
    setBytes("empty", fromHex("0000"));
    setBytes("bare", group({WireStruct().data(0, "Bare").bytes()}));
    auto r = run(R"(
        local e = core.newproto(empty)
        local b = core.newproto(bare)
        local bare = core.querytype(b, "Bare")
        return e ~= nil, select('#', core.querytype(e, "Bare")), hex(core.encode(bare, {x=1}))
    )");
    EXPECT_EQ(r, (std::vector<std::string>{"true", "0", "0000"}));
}

// Covers the rules that the loader enforces on tags, names, type indexes, main keys, maps and
// protocols. Unless a case is about layout, its structs are well formed, so the broken rule is the
// only reason for refusal.
TEST_F(SprotoSchemaTest, MalformedSchemasAreRefused) {
    const std::string item = itemType();
    struct Case {
        const char* what;
        std::string bytes;
    };
    // In the main key and map cases Item is type 0 and T is type 1. Members 4, 5 and 6 of a field
    // mark an array, the tag of its main key, and a map. Key 9 matches no field of Item, key 2 is
    // the struct field sub, and a map needs an element type of exactly two fields. The last case
    // adds one zero byte, built with an explicit length because a plain literal would end at it.
    const Case cases[] = {
        {"nothing", ""},
        {"half a header", fromHex("01")},
        {"unsorted field tags",
         SchemaBuilder().type("T", {{"b", 1, "integer"}, {"a", 0, "integer"}}).build()},
        {"repeated field tag",
         SchemaBuilder().type("T", {{"a", 0, "integer"}, {"b", 0, "string"}}).build()},
        {"unsorted protocol tags",
         SchemaBuilder().type("T", {}).protocol("b", 2).protocol("a", 1).build()},
        {"struct index past the types",
         group({type("T", {WireStruct().data(0, "x").integer(2, 5).integer(3, 0).bytes()})})},
        {"unknown builtin",
         group({type("T", {WireStruct().data(0, "x").integer(1, 4).integer(3, 0).bytes()})})},
        {"field without tag",
         group({type("T", {WireStruct().data(0, "x").integer(1, 0).bytes()})})},
        {"field without name",
         group({type("T", {WireStruct().integer(1, 0).integer(3, 0).bytes()})})},
        {"inline field name",
         group({type("T", {WireStruct().integer(0, 1).integer(1, 0).integer(3, 0).bytes()})})},
        {"data item for a field part",
         group({type("T", {WireStruct().data(0, "x").data(1, "").integer(3, 0).bytes()})})},
        {"main key on a plain field",
         group(
             {item,
              type(
                  "T",
                  {WireStruct().data(0, "k").integer(2, 0).integer(3, 0).integer(5, 0).bytes()})})},
        {"main key naming no field", group({item, type("T", {WireStruct()
                                                                 .data(0, "k")
                                                                 .integer(2, 0)
                                                                 .integer(3, 0)
                                                                 .integer(4, 1)
                                                                 .integer(5, 9)
                                                                 .bytes()})})},
        {"main key naming a struct field", group({item, type("T", {WireStruct()
                                                                       .data(0, "k")
                                                                       .integer(2, 0)
                                                                       .integer(3, 0)
                                                                       .integer(4, 1)
                                                                       .integer(5, 2)
                                                                       .bytes()})})},
        {"map over a three-field type", group({item, type("T", {WireStruct()
                                                                    .data(0, "k")
                                                                    .integer(2, 0)
                                                                    .integer(3, 0)
                                                                    .integer(4, 1)
                                                                    .integer(6, 1)
                                                                    .bytes()})})},
        {"skip entry in the group", WireStruct().data(1, itemArray({})).bytes()},
        {"three group members", fromHex("0300 0000 0000 0000 00000000 00000000 00000000")},
        {"type given as an integer", group({WireStruct().data(0, "T").integer(1, 0).bytes()})},
        {"type without name", group({WireStruct().data(1, itemArray({})).bytes()})},
        {"protocol request past the types",
         group({item}, {WireStruct().data(0, "p").integer(1, 1).integer(2, 3).bytes()})},
        {"protocol without tag", group({item}, {WireStruct().data(0, "p").bytes()})},
        {"field struct longer than its item",
         group({type("T", {intField("a", 0) + std::string("\0", 1)})})},
    };
    // Counts results because refusal is neither an error nor a nil: newproto returns nothing, so
    // select gives 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBytes("bytes", c.bytes);
        EXPECT_EQ(run("return select('#', core.newproto(bytes))"), std::vector<std::string>{"0"});
    }
}

// The schema uses a keyed array, a map, a decimal integer and protocols with and without a
// response, so the cuts fall into many kinds of member. The full schema is loaded first to prove
// that only the cut causes the refusal.
TEST_F(SprotoSchemaTest, EveryTruncationOfASchemaIsRefused) {
    setBytes("schema", SchemaBuilder()
                           .type("Person", {{"name", 0, "string"}, {"kids", 3, "*Person(name)"}})
                           .type("Pair", {{"k", 0, "string"}, {"v", 1, "Person"}})
                           .type("Box", {{"pairs", 1, "*Pair()"}, {"fpn", 2, "integer(3)"}})
                           .protocol("get", 1, "Box", "Person")
                           .protocol("bye", 4, "", "", true)
                           .build());
    auto r = run(R"(
        assert(core.newproto(schema))
        for i = 0, #schema - 1 do
            if select('#', core.newproto(schema:sub(1, i))) ~= 0 then return i end
        end
        return -1
    )");
    // A result of -1 means that every strict prefix was refused; any other number is the length of
    // the first prefix that loaded.
    EXPECT_EQ(r, std::vector<std::string>{"-1"});
}

// Declares one protocol for each combination of request and response under test, and a Lua helper
// that turns lookup results into a short text.
class SprotoProtocols : public SprotoLua {
protected:
    // No types are passed to loadSchema, since it would generate an assignment to login.request
    // and fail on the missing global login. The chunk fetches both types under simple names
    // instead.
    SprotoProtocols() {
        loadSchema(SchemaBuilder()
                       .type("login.request", {{"user", 0, "string"}})
                       .type("login.response", {{"ok", 0, "boolean"}})
                       .protocol("login", 1, "login.request", "login.response")
                       .protocol("ping", 2)
                       .protocol("notify", 3, "login.request")
                       .protocol("bye", 4, "", "", true)
                       .protocol("ack", 5, "login.request", "", true)
                       .build(),
                   {});
        // describe looks at exactly three results, by position, so that a nil in the middle is
        // kept. The two known types are recognised by equality, and any other userdata prints as
        // null. That separates a response declared as nil, shown as null, from no response at all,
        // shown as nil.
        run(R"(
            req = core.querytype(sp, "login.request")
            resp = core.querytype(sp, "login.response")
            function describe(...)
                if select('#', ...) == 0 then return "nothing" end
                local out = {}
                for i = 1, 3 do
                    local x = select(i, ...)
                    if x == nil then out[i] = "nil"
                    elseif x == req then out[i] = "req"
                    elseif x == resp then out[i] = "resp"
                    elseif type(x) == "userdata" and x then out[i] = "null"
                    else out[i] = tostring(x) end
                end
                return table.concat(out, " ")
            end
        )");
    }
};

// A string key searches by name and returns the tag first, while a number searches by tag and
// returns the name first. Unknown keys give no results, and 1.5 must not be rounded to tag 1.
TEST_F(SprotoProtocols, LookupsByNameAndTag) {
    struct Case {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"'login'", "1 req resp"}, {"1", "login req resp"}, {"'ping'", "2 nil nil"},
        {"'notify'", "3 req nil"}, {"'bye'", "4 nil null"}, {"5", "ack req null"},
        {"'missing'", "nothing"},  {"99", "nothing"},       {"1.5", "nothing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(run(std::string("return describe(core.protocol(sp, ") + c.key + "))"),
                  std::vector<std::string>{c.expected});
    }
}

// The entries decode as follows: 0A00 is 10 / 2 - 1 = 4, each 0100 skips one tag, and 0400 is 4 /
// 2 - 1 = 1. The protocol struct takes 2 + 10 + 4 + 3 = 19 bytes (13), and 23 (17) with its
// length.
TEST_F(SprotoSchemaTest, BuilderWritesResponseNilAsFiveEntries) {
    // name, tag 4, skipped request, skipped response, confirm 1.
    EXPECT_EQ(toHex(SchemaBuilder().protocol("bye", 4, "", "", true).build()),
              toHex(fromHex("0200 0000 0000 00000000 17000000 13000000 0500 0000 0A00 0100 0100 "
                            "0400 03000000 627965")));
}

// Entry 0300 skips two tags at once, so the next entry still lands on member 4. Four entries
// instead of five make the struct 17 bytes (11).
TEST_F(SprotoProtocols, MergedSkipsReadLikeOneTagSkips) {
    // "bye" with tag 4 and response nil, its two absent members skipped by one entry.
    setBytes("merged", fromHex("0200 0000 0000 00000000 15000000 11000000 0400 0000 0A00 0300 "
                               "0400 03000000 627965"));
    EXPECT_EQ(run("return describe(core.protocol(assert(core.newproto(merged)), 'bye'))"),
              std::vector<std::string>{"4 nil null"});
}

// Slot 3 and the default slot must hand back the same object as sp. Deleting the schema empties
// the slot and also makes the old handle unusable, so a second delete is an argument error.
TEST_F(SprotoSchemaTest, SlotsShareASchemaUntilItIsDeleted) {
    loadSchema(SchemaBuilder().type("T", {{"a", 0, "integer"}}).build(), {"T"});
    auto r = run(R"(
        core.saveproto(sp, 3)
        core.saveproto(sp)
        return core.loadproto(3) == sp, core.loadproto() == sp
    )");
    EXPECT_EQ(r, (std::vector<std::string>{"true", "true"}));
    EXPECT_EQ(error("core.saveproto(sp, 16)"), "Invalid global slot index 16");
    EXPECT_EQ(error("core.loadproto(-1)"), "Invalid global slot index -1");
    // Only the start of the message is compared here, so the test does not depend on how the large
    // index is printed.
    EXPECT_EQ(error("core.loadproto(2^32)").rfind("Invalid global slot index", 0), 0u);
    EXPECT_EQ(error("core.loadproto(7)"), "nil sproto at slot 7");
    run("core.deleteproto(sp)");
    EXPECT_EQ(error("core.loadproto(3)"), "nil sproto at slot 3");
    EXPECT_EQ(error("core.querytype(sp, 'T')"), "bad argument #1 to 'querytype' (sproto expected)");
    EXPECT_EQ(error("core.deleteproto(sp)"), "bad argument #1 to 'deleteproto' (sproto expected)");
}

// Looks for fragments of the dump, which leaves the rest of its layout free to change. An empty
// request name is allowed, and the final true is what prints as "response nil".
TEST_F(SprotoSchemaTest, DumpListsTypesFieldsAndProtocols) {
    loadSchema(SchemaBuilder()
                   .type("Person", {{"name", 0, "string"}, {"kids", 3, "*Person(name)"}})
                   .protocol("get", 7, "Person", "", true)
                   .build(),
               {});
    // Capturing must start before the dump and end with GetCapturedStdout, or later output of the
    // test program would be swallowed.
    testing::internal::CaptureStdout();
    run("core.dumpproto(sp)");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Person\n"), std::string::npos) << out;
    EXPECT_NE(out.find("kids (3) *Person(name)"), std::string::npos) << out;
    EXPECT_NE(out.find("get (7) request:Person response nil"), std::string::npos) << out;
}

}  // namespace
}  // namespace sprototest
