/*
 * Runs whole messages through the Lua driver and back, so encoding, decoding, packing and
 * unpacking are tested together on top of the C functions. The fixture builds one driver object,
 * pbc, from SCHEMAS, and the scripts use it as a global. Most checks are Lua asserts inside exec,
 * where an empty result means the script ran to its end. Player bytes are also compared with
 * protobuf's text form, so an error shared by the driver's two directions would still show.
 */
#include "PbcFixture.h"

namespace city::luamods::pbc::test {
namespace {

class PbcDriverTest : public PbcTest {
protected:
    // This override replaces the base SetUp, so the base has to be called by hand, and before exec
    // uses SCHEMAS. A failed ASSERT here keeps the test body from running without pbc.
    void SetUp() override {
        PbcTest::SetUp();
        ASSERT_EQ(exec("pbc = dofile('" CITY_FIXTURES "/driver.lua').new(SCHEMAS)"), "");
    }
};

TEST_F(PbcDriverTest, AddressBookPerson) {
    // Fields left out of the input are read back through their defaults: the first phone's type is
    // 'HOME', email is '' and the repeated test is an empty table. A name the schema lacks,
    // nickname, raises on access instead of giving nil.
    EXPECT_EQ(exec(R"(
        local person = {
            name = 'Alice', id = 12345,
            phone = { { number = '1301234567' }, { number = '87654321', type = 'WORK' } },
        }
        local bytes = pbc:encode('tutorial.Person', person)
        local t = assert(pbc:decode('tutorial.Person', bytes))
        assert(t.name == 'Alice' and t.id == 12345, t.name)
        assert(#t.phone == 2)
        assert(t.phone[1].number == '1301234567')
        assert(t.phone[1].type == 'HOME', t.phone[1].type)
        assert(t.phone[2].number == '87654321' and t.phone[2].type == 'WORK')
        assert(t.email == '')
        assert(#t.test == 0)
        assert(not pcall(function() return t.nickname end))
    )"),
              "");
}

TEST_F(PbcDriverTest, PlayerWithMapsOneofsAndInt64) {
    // The bytes leave Lua as hex text, so zero bytes cannot cut them short on the way. exp is
    // 9876543210, above 2^32, and so needs a true 64-bit path. Map entries are given as a list of
    // key and value tables.
    std::string bytes = eval(R"(
        return hex(pbc:encode('game.Player', {
            id = 1234567, name = 'Harbour Master Lin', level = 42, exp = 9876543210,
            gold = 150000, vip = 3, pos = { x = 1024, y = 768 },
            items = { 101, 102, 103 },
            friends = { { id = 2001, name = 'Mei' }, { id = 2002, name = 'Oskar' } },
            motto = 'Build the harbour before the storm season',
            counts = { { key = 'wood', value = 7 } },
            pick_name = 'north',
        }))
    )");
    std::string raw;
    // Two hex digits make one byte: "0A" becomes 10. The bound i + 1 keeps substr from taking half
    // a pair.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        raw += static_cast<char>(std::stoi(bytes.substr(i, 2), nullptr, 16));
    EXPECT_EQ(textFromWire("game.Player", raw),
              "id: 1234567 name: \"Harbour Master Lin\" level: 42 exp: 9876543210 gold: 150000 "
              "vip: 3 pos { x: 1024 y: 768 } items: 101 items: 102 items: 103 "
              "friends { id: 2001 name: \"Mei\" } friends { id: 2002 name: \"Oskar\" } "
              "motto: \"Build the harbour before the storm season\" counts { key: \"wood\" "
              "value: 7 } pick_name: \"north\"");
    setGlobalBytes("PLAYER", raw);
    // The same bytes now go through the driver's decoder. pick_number was not written, so it reads
    // as 0 beside the pick_name that was.
    EXPECT_EQ(exec(R"(
        local t = assert(pbc:decode('game.Player', PLAYER))
        assert(t.exp == 9876543210 and t.gold == 150000 and t.vip == 3)
        assert(t.pos.x == 1024 and t.pos.y == 768)
        assert(table.concat(t.items, ',') == '101,102,103')
        assert(t.friends[2].name == 'Oskar' and t.friends[1].id == 2001)
        assert(t.counts[1].key == 'wood' and t.counts[1].value == 7)
        assert(t.pick_name == 'north' and t.pick_number == 0)
        assert(t.level == 42 and t.motto:find('storm'))
    )"),
              "");
}

TEST_F(PbcDriverTest, EveryScalarKindSurvives) {
    // In the reader's input, 3D is field 7 and 45 is field 8, both fixed32, holding 0xDEADBEEF and
    // 0xFFFFFFF7 in little-endian order. The loop compares lists item by item with ipairs; child
    // has only string keys, which ipairs does not visit, so it gets its own assert below. The
    // powers of two up to 2^52 are exact in a double.
    EXPECT_EQ(exec(R"(
        -- fixed32 values travel as light userdata; take two from a reader
        local r = c._rmessage_new(pbc.env, 'kit.Scalars', unhex('3DEFBEADDE45F7FFFFFF'))
        local f32, sf32 = c._rmessage_int32(r, 'f32', 0), c._rmessage_int32(r, 'sf32', 0)
        local value = {
            i32 = -7, s32 = -8, u32 = 4000000000, i64 = -2^40, s64 = -2^41, u64 = 2^52,
            f32 = f32, sf32 = sf32, f64 = '\1\2\3\4\5\6\7\8', sf64 = ('\255'):rep(8),
            dbl = 0.125, flt = -0.5, flag = true, text = 'quay', blob = '\0\255',
            colour = 'GREEN', child = { i32 = 3, names = { 'x' } }, ints = { 1, -1 },
            packed_s64 = { -3, 3 }, packed_dbl = { 1.5 }, names = { 'a', '' },
            colours = { 'BLUE', 'RED' }, must = 1, big_number = 99,
        }
        local t = assert(pbc:decode('kit.Scalars', pbc:encode('kit.Scalars', value)))
        for k, v in pairs(value) do
            if type(v) == 'table' then
                local got = t[k]
                for i, e in ipairs(v) do assert(got[i] == e, k .. i) end
            else
                assert(t[k] == v, k .. ': ' .. tostring(t[k]))
            end
        end
        assert(t.child.i32 == 3 and t.child.names[1] == 'x')
        c._rmessage_delete(r)
    )"),
              "");
}

TEST_F(PbcDriverTest, PackAndUnpackThroughPatternsBuiltFromTypeCodes) {
    EXPECT_EQ(eval("return hex(pbc:pack('tutorial.Person.PhoneNumber number', '87654321'))"),
              "0A083837363534333231");
    // A packed sub-message is passed on as a string. Here 22 0A opens field 4 with 10 bytes, which
    // are the 0A 08 header and eight digits packed in the check above.
    EXPECT_EQ(eval(R"(
        local phone = pbc:pack('tutorial.Person.PhoneNumber number', '87654321')
        return hex(pbc:pack('tutorial.Person name id phone', 'Alice', 123, { phone }))
    )"),
              "0A05416C696365107B220A0A083837363534333231");
    // Unpacking works at a lower level than decode. The enum arrives as its number, 2, not as
    // 'WORK', and phone[1][2] is the byte length of the raw sub-message: 0A 01 39 for the number
    // and 10 02 for the type make 5.
    EXPECT_EQ(eval(R"(
        local bytes = pbc:encode('tutorial.Person', { name = 'Bo', id = 7, test = { 4, 5 },
                                                       phone = { { number = '9', type = 'WORK' } } })
        local name, id, test, phone = pbc:unpack('tutorial.Person name id test phone', bytes)
        local number, kind = pbc:unpack('tutorial.Person.PhoneNumber number type',
                                        pbc:encode('tutorial.Person.PhoneNumber', { number = '9', type = 'WORK' }))
        return table.concat({ name, id, test[1], test[2], #phone, phone[1][2], number, kind }, ' ')
    )"),
              "Bo 7 4 5 1 5 9 2");
}

TEST_F(PbcDriverTest, DeepNestingThroughCallbacksRaisesInsteadOfCrashing) {
    // 'child' fields nested 8000 deep: Lua's own stack limit stops the
    // callback recursion with an error long before the C stack runs out.
    ASSERT_EQ(exec(R"(
        local s = ''
        for _ = 1, 8000 do
            local n, len = #s, ''
            while n >= 128 do len = len .. string.char(n % 128 + 128) n = math.floor(n / 128) end
            s = '\138\1' .. len .. string.char(n) .. s
        end
        DEEP = s
    )"),
              "");
    // pcall yields false and then the error, so select(2, ...) keeps the error text alone. Every
    // layer in DEEP is bytes 8A 01, field 17 with a length, followed by that length as a varint
    // and the layer inside it.
    EXPECT_EQ(eval("return select(2, pcall(pbc.decode, pbc, 'kit.Scalars', DEEP))"),
              "stack overflow");
}

TEST_F(PbcDriverTest, FailedDecodeReturnsFalseAndTheError) {
    // Byte 10 is field 1 with a length, and 5 promises more than the two letters present. Offset 2
    // is where the payload starts, after the tag and the length.
    EXPECT_EQ(eval("local ok, err = pbc:decode('tutorial.Person', '\\10\\5Al') "
                   "return tostring(ok) .. ': ' .. err"),
              "false: length past the end at offset 2 of tutorial.Person");
}

}  // namespace
}  // namespace city::luamods::pbc::test
