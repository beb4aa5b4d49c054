/*
 * Checks the Lua encoder and decoder in two ways: against fixed bytes written as hex, and by
 * encoding a value, decoding it and comparing the two with diff, where an empty string means
 * equal. Fixed bytes catch a mistake that both directions share, which a round trip alone would
 * hide. The fixtures defined here load a schema in their constructor, so its type handles are Lua
 * globals before a test body starts. Other cases pin size and depth limits, value conversions and
 * the wording of errors.
 */
#include <gtest/gtest.h>

#include "luamods/sproto/PlayerMessage.h"
#include "luamods/sproto/SprotoLua.h"
#include "luamods/sproto/SprotoSchemaBuilder.h"
#include "luamods/sproto/TestSchemas.h"

namespace sprototest {
namespace {

class SprotoWire : public SprotoLua {
protected:
    // Slot gets no handle: scripts reach it only through Bag.slots. GoogleTest builds the fixture
    // anew for each test, so globals set by one test don't reach another.
    SprotoWire() { loadSchema(readmeSchema(), {"Person", "Data", "Item", "Pair", "Bag"}); }
};

// How to read bytes, taking {fpn=1.82} as 0200 0B00 6E01: the first number counts the header
// entries. An odd entry n skips (n + 1) / 2 tags, so 0B00 passes tags 0 to 5, and an even one
// holds (value + 1) * 2. The field keeps two decimals, so 1.82 is stored as 182 and written as
// 366, or 0x016E. An entry of 0 points to a length-prefixed item after the header.
struct Vector {
    const char* type;
    const char* value;  // Lua table constructor
    const char* bytes;
};

// Encoding gives exactly these bytes, and decoding them gives the value back.
const Vector kVectors[] = {
    {"Person", "{name='Alice', age=13, marital=false}", "0300 0000 1C00 0200 05000000 416C696365"},
    {"Data", "{numbers={1,2,3,4,5}}",
     "0100 0000 15000000 04 0100000002000000030000000400000005000000"},
    {"Data", "{bools={false,true,false}}", "0200 0100 0000 03000000 000100"},
    {"Data", "{number=100000, bignumber=-1e10}",
     "0300 0300 0000 0000 04000000 A0860100 08000000 001CF4ABFDFFFFFF"},
    {"Data", "{double=0.01171875, doubles={0.01171875,23,4}}",
     "0300 0700 0000 0000 08000000 000000000000883F 19000000 08 000000000000883F "
     "0000000000003740 0000000000001040"},
    {"Data", "{fpn=1.82}", "0200 0B00 6E01"},
    {"Data", "{fpn=-1.5}", "0200 0B00 0000 04000000 6AFFFFFF"},
    {"Data", "{fpn=0.29}", "0200 0B00 3C00"},  // 0.29 * 100 is just below 29
    {"Data", "{number=0x7FFE}", "0200 0300 FEFF"},
    {"Data", "{number=0x7FFF}", "0200 0300 0000 04000000 FF7F0000"},
    {"Data", "{number=-1}", "0200 0300 0000 04000000 FFFFFFFF"},
    {"Data", "{number=-2^31}", "0200 0300 0000 04000000 00000080"},
    {"Data", "{number=2^31}", "0200 0300 0000 08000000 0000008000000000"},
    {"Data", "{numbers={1, 2^32}}", "0100 0000 11000000 08 0100000000000000 0000000001000000"},
    {"Data", "{numbers={}}", "0100 0000 00000000"},
    {"Data", "{}", "0000"},
    {"Person", "{name='Bob', children={{name='Al'}}}",
     "0300 0000 0300 0000 03000000 426F62 0E000000 0A000000 0100 0000 02000000 416C"},
    {"Bag", "{byid={[3]={id=3, name='c'}}}",
     "0100 0000 0F000000 0B000000 0200 0800 0000 01000000 63"},
    {"Bag", "{counts={apple=3}}",
     "0200 0300 0000 13000000 0F000000 0200 0000 0800 05000000 6170706C65"},
    {"Bag", "{blob='\\0\\1', item={id=0}}",
     "0400 0D00 0000 0100 0000 02000000 0001 04000000 0100 0200"},
};

TEST_F(SprotoWire, VectorsEncodeToExactBytesAndDecodeBack) {
    for (const Vector& v : kVectors) {
        SCOPED_TRACE(std::string(v.type) + " " + v.value);
        std::string expected = fromHex(v.bytes);
        setBytes("bytes", expected);
        auto encoded = run(std::string("return core.encode(") + v.type + ", " + v.value + ")");
        ASSERT_EQ(encoded.size(), 1u);
        EXPECT_EQ(toHex(encoded[0]), toHex(expected));
        auto decoded = run(std::string("local t, n = core.decode(") + v.type +
                           ", bytes) return diff(t, " + v.value + "), n");
        ASSERT_EQ(decoded.size(), 2u);
        EXPECT_EQ(decoded[0], "");
        // n is the number of bytes decode used, so this also proves that it read the whole vector.
        EXPECT_EQ(decoded[1], std::to_string(expected.size()));
    }
}

TEST_F(SprotoWire, NestedKeyedAndMappedValuesRoundTrip) {
    // Keyed arrays use a field of the entry as the Lua key, so byid keys repeat id and byname keys
    // repeat name; y has no id, which must stay absent after decoding. In counts and slots the Lua
    // key becomes the entry's first field and the value its second. The empty string in tags must
    // survive as an element of length 0.
    auto r = run(R"(
        local bag = {
            byid = {[3] = {id = 3, name = "c"}, [70000] = {id = 70000, name = "g"}},
            byname = {x = {id = -5, name = "x"}, y = {name = "y"}},
            counts = {apple = 3, pear = -5, plum = 2^40},
            tags = {"a", "", "bb"},
            ratio = {1.25, -0.5, 1e6},
            flags = {true, false, true},
            blob = "\0\255\0",
            item = {id = 1},
            slots = {[1] = {id = 10, name = "first"}, [-2] = {id = 20}}}
        local person = {name = "root", age = 99, marital = true, children = {
            {name = "a", children = {{name = "a1", age = 1}, {name = "a2"}}},
            {name = "b", age = 40000, marital = false}}}
        return diff(core.decode(Bag, core.encode(Bag, bag)), bag),
               diff(core.decode(Person, core.encode(Person, person)), person)
    )");
    EXPECT_EQ(r, (std::vector<std::string>{"", ""}));
}

// Far past the first buffer, so nested items are written across several buffer moves.
TEST_F(SprotoWire, LargeMessagesRoundTrip) {
    // Ages cross the inline limit of 32766 between i = 32 and i = 33, and name lengths run from 0
    // to 89, so item sizes vary. The 2^40 at position 4000 follows 3999 elements that would fit in
    // four bytes, yet an array has a single width, so all 5000 need eight.
    auto r = run(R"(
        local kids = {}
        for i = 1, 3000 do
            kids[i] = {name = string.rep(string.char(65 + i % 26), i % 90), age = i * 1000,
                       children = {{name = "leaf" .. i, marital = i % 2 == 0}}}
        end
        local person = {name = "big", children = kids}
        local numbers = {}
        for i = 1, 5000 do numbers[i] = i * 7 end
        numbers[4000] = 2^40
        local data = {numbers = numbers}
        local bytes = core.encode(Person, person)
        return diff(core.decode(Person, bytes), person), #bytes > 100000,
               diff(core.decode(Data, core.encode(Data, data)), data)
    )");
    EXPECT_EQ(r, (std::vector<std::string>{"", "true", ""}));
}

TEST_F(SprotoWire, OutputIsLimitedToSixteenMebibytes) {
    // The name item costs 2 header + 2 entry + 4 length bytes beside the string itself.
    auto r = run("return #core.encode(Person, {name = string.rep('x', 16 * 2^20 - 8)})");
    EXPECT_EQ(r, std::vector<std::string>{std::to_string(16 << 20)});
    EXPECT_EQ(error("core.encode(Person, {name = string.rep('x', 16 * 2^20 - 7)})"),
              "object is too large (>16777216)");
    // The limit is on the whole message: each name is only 2 MiB, but eight already reach 16 MiB
    // before any header or length is counted.
    EXPECT_EQ(error("local t = {} for i = 1, 9 do t[i] = {name = string.rep('y', 2^21)} end "
                    "core.encode(Person, {children = t})"),
              "object is too large (>16777216)");
}

TEST_F(SprotoWire, AcceptedValueConversions) {
    struct Case {
        const char* given;
        const char* decoded;
    };
    // Numeric strings are accepted for integers, hexadecimal included, and fractions are cut
    // towards zero, so -12.9 gives -12 and not -13. Keys the type doesn't declare are left out
    // without an error.
    const Case cases[] = {
        {"{age='12'}", "{age=12}"},
        {"{age=12.9}", "{age=12}"},
        {"{age=-12.9}", "{age=-12}"},
        {"{age='0x10'}", "{age=16}"},
        {"{name='x', unknown=1}", "{name='x'}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        // decode also returns a byte count, but Lua keeps only the first result of a call that
        // isn't last in an argument list, so diff gets just the two tables.
        auto r = run(std::string("return diff(core.decode(Person, core.encode(Person, ") + c.given +
                     ")), " + c.decoded + ")");
        EXPECT_EQ(r, std::vector<std::string>{""});
    }
}

TEST_F(SprotoWire, IntegerStringsKeepAll64Bits) {
    // The value is 2^53 + 1, which a double can't hold and would round to 2^53. The 01 that opens
    // the last eight bytes shows that the string was read as an integer directly.
    auto r = run("return core.encode(Data, {bignumber='9007199254740993'})");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(toHex(r[0]), "020005000000080000000100000000002000");
}

TEST_F(SprotoWire, ArraysComeFromIndexMetamethodsAndPairs) {
    // viaIndex holds nothing itself and ends at the first nil, i = 4, while proxy is a userdata
    // whose elements come from __pairs. Item lengths are the width byte plus four per element: 1 +
    // 3 * 4 = 13, or 0D, and 1 + 2 * 4 = 9.
    auto r = run(R"(
        local viaIndex = setmetatable({}, {__index = function(_, i)
            if i <= 3 then return i * 10 end end})
        local proxy = newproxy(true)
        getmetatable(proxy).__pairs = function() return next, {7, 8}, nil end
        return hex(core.encode(Data, {numbers = viaIndex})),
               hex(core.encode(Data, {numbers = proxy}))
    )");
    EXPECT_EQ(r, (std::vector<std::string>{"010000000D000000040A000000140000001E000000",
                                           "0100000009000000040700000008000000"}));
}

TEST_F(SprotoWire, WrongValuesRaiseNamedErrors) {
    struct Case {
        const char* call;
        const char* message;
    };
    // Messages name the type that declares the field, not the path from the root: a bad name
    // inside children reports Person.name, and a bad map value reports Pair.value. Brackets appear
    // when the element itself is wrong, with its Lua index or key.
    const Case cases[] = {
        {"core.encode(Person, {name=1})", "Person.name is not a string (Is a number)"},
        {"core.encode(Person, {age='x'})", "Person.age is not an integer (Is a string)"},
        {"core.encode(Person, {age={}})", "Person.age is not an integer (Is a table)"},
        {"core.encode(Person, {marital=1})", "Person.marital is not a boolean (Is a number)"},
        {"core.encode(Person, {children=5})", "Person.children is not a table (Is a number)"},
        {"core.encode(Person, {children={{name='a'}, 7}})",
         "Person.children[2] is not a table (Is a number)"},
        {"core.encode(Person, {children={{name=true}}})",
         "Person.name is not a string (Is a boolean)"},
        {"core.encode(Data, {numbers={1,'x'}})", "Data.numbers[2] is not an integer (Is a string)"},
        {"core.encode(Data, {bools={true,0}})", "Data.bools[2] is not a boolean (Is a number)"},
        {"core.encode(Data, {double='abc'})", "Data.double is not a number (Is a string)"},
        {"core.encode(Data, {doubles={1,{}}})", "Data.doubles[2] is not a number (Is a table)"},
        {"core.encode(Data, {number=2^63})", "Data.number is not a 64-bit integer (Is a number)"},
        {"core.encode(Data, {number=0/0})", "Data.number is not a 64-bit integer (Is a number)"},
        {"core.encode(Data, {fpn=1e300})", "Data.fpn is not a 64-bit integer (Is a number)"},
        {"core.encode(Bag, {item=1})", "Bag.item is not a table (Is a number)"},
        {"core.encode(Bag, {counts={a='b'}})", "Pair.value is not an integer (Is a string)"},
        {"core.encode(Bag, {byid={5}})", "Bag.byid[1] is not a table (Is a number)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        EXPECT_EQ(error(c.call), c.message);
    }
}

TEST_F(SprotoWire, HandlesOtherThanTypesAreRefused) {
    const char* calls[] = {"core.encode(sp, {})", "core.decode(sp, '')", "core.default(sp)",
                           "core.encode({}, {})", "core.decode(1, '')"};
    for (const char* call : calls) {
        SCOPED_TRACE(call);
        std::string message = error(call);
        EXPECT_NE(message.find("(sproto type expected)"), std::string::npos) << message;
    }
}

TEST_F(SprotoWire, NullTypeEncodesNothingAndDecodesNothing) {
    // Counting with select('#') tells no result at all from a single nil.
    auto r = run(R"(
        return core.encode(nil, nil), #core.encode(nil),
               select('#', core.decode(nil, "\0\0"))
    )");
    EXPECT_EQ(r, (std::vector<std::string>{"", "0", "0"}));
    EXPECT_EQ(error("core.encode(nil, {})"),
              "bad argument #2 to 'encode' (nil expected for a null type)");
}

TEST_F(SprotoWire, DecodeSkipsUnknownTagsAndReportsBytesUsed) {
    // name (tag 0), a 4-tag skip, then an unknown data item (tag 5) and inline value (tag 6).
    setBytes("bytes", fromHex("0400 0000 0700 0000 0600 01000000 41 03000000 78797A") + "tail");
    // 22 is 2 + 4 * 2 for the header, 4 + 1 for the name and 4 + 3 for the unknown item; the four
    // bytes of tail stay uncounted.
    auto r = run("local t, n = core.decode(Person, bytes) return diff(t, {name='A'}), n");
    EXPECT_EQ(r, (std::vector<std::string>{"", "22"}));
}

TEST_F(SprotoWire, DecodeFillsAGivenTableAndReadsPointers) {
    // ptr will be a bare address with no length, so the script passes 17, which is 2 + 3 * 2 + 4 +
    // 5. It points into this string, which must stay alive and unchanged until run returns.
    std::string bytes = fromHex("0300 0000 1C00 0200 05000000 416C696365");
    lua_pushlightuserdata(L, bytes.data());
    lua_setglobal(L, "ptr");
    // A given table is filled in place and returned: age is overwritten, while a key the message
    // doesn't mention stays.
    auto r = run(R"(
        local out = {kept = true, age = 1}
        local t, n = core.decode(Person, ptr, 17, out)
        local fromPtr = core.decode(Person, ptr, 17)
        return t == out, diff(out, {kept=true, name='Alice', age=13, marital=false}), n,
               diff(fromPtr, {name='Alice', age=13, marital=false})
    )");
    EXPECT_EQ(r, (std::vector<std::string>{"true", "", "17", ""}));
}

TEST_F(SprotoWire, DecodeAcceptsALoneWidthByteAsAnEmptyArray) {
    // The item is one byte long: width 4 and no elements. The encoder writes an empty array as
    // length 0 instead, so this form has to come from fixed bytes.
    setBytes("bytes", fromHex("0100 0000 01000000 04"));
    EXPECT_EQ(run("return diff(core.decode(Data, bytes), {numbers={}})"),
              std::vector<std::string>{""});
}

TEST_F(SprotoWire, DefaultsDescribeEveryField) {
    // Arrays, keyed arrays and maps all give a table with __array, holding the element's own
    // default or, for structs, the type name; a single struct gives __type. Naming the type keeps
    // children from expanding Person inside Person without end.
    auto r = run(R"(
        return diff(core.default(Data), {numbers={__array=0}, bools={__array=false}, number=0,
                                         bignumber=0, double=0, doubles={__array=0}, fpn=0}),
               diff(core.default(Person), {name="", age=0, marital=false,
                                           children={__array="Person"}}),
               diff(core.default(Bag), {byid={__array="Item"}, byname={__array="Item"},
                                        counts={__array="Pair"}, tags={__array=""},
                                        ratio={__array=0}, flags={__array=false}, blob="",
                                        item={__type="Item"}, slots={__array="Slot"}})
    )");
    EXPECT_EQ(r, (std::vector<std::string>{"", "", ""}));
}

TEST_F(SprotoLua, PlayerMessageRoundTripsPackedAndUnpacked) {
    loadSchema(playerSchema(), {"Player"});
    auto r = run(std::string("local p = ") + kPlayerTable + R"(
        local bytes = core.encode(Player, p)
        local packed = core.pack(bytes)
        local back = core.decode(Player, core.unpack(packed))
        return diff(back, p), #bytes, #packed < #bytes
    )");
    // Header 2+10*2; items: id 4+4, name 4+18, exp 4+8, gold 4+4, pos 4+6,
    // items 4+1+20*4, friends 4+(4+13)+(4+15)+(4+14), motto 4+41.
    EXPECT_EQ(r, (std::vector<std::string>{"", "270", "true"}));
}

class SprotoDepth : public SprotoLua {
protected:
    SprotoDepth() {
        loadSchema(SchemaBuilder().type("Node", {{"next", 0, "Node"}}).build(), {"Node"});
        // The innermost empty table counts as level 1, so chain(n) wraps it n - 1 times and gives
        // n nested tables.
        run("function chain(n) local t = {} for _ = 2, n do t = {next = t} end return t end");
    }
};

TEST_F(SprotoDepth, SixtyFourLevelsEncodeAndDecodeButNoMore) {
    EXPECT_EQ(run("local t = chain(64) return diff(core.decode(Node, core.encode(Node, t)), t)"),
              std::vector<std::string>{""});
    EXPECT_EQ(error("core.encode(Node, chain(65))"), "The table is too deep");

    // The encoder refuses 65 levels, so the decoder's input is built by hand: an empty struct is
    // level 1 and the loop adds 64 around it.
    std::string nested = WireStruct().bytes();
    for (int level = 2; level <= 65; ++level)
        nested = WireStruct().data(0, nested).bytes();
    setBytes("bytes", nested);
    EXPECT_EQ(error("core.decode(Node, bytes)"), "decode error");
}

}  // namespace
}  // namespace sprototest
