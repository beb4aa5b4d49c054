#include "LuaPbFixture.h"

namespace {

using PbMalformed = LuaPbFixture;

// A message built field by field (in field order), so the offset where each
// field ends is known. A prefix that stops at such an offset decodes to the
// fields before it, the rest at their defaults; any other prefix raises.
TEST_F(PbMalformed, EveryPrefixOfAMessageDecodesTheFieldsItHoldsOrRaises) {
    EXPECT_EQ(eval(R"(
        local fields = {{'id', 7, 0}, {'name', 'Lin', ''}, {'pos', {x = 300, y = 2}, nil},
            {'items', {1, 200, 3}, {}}, {'friends', {{id = 1, name = 'Mei'}}, {}},
            {'motto', 'storm', ''}}
        local bytes, boundary = '', {[0] = true}
        for _, f in ipairs(fields) do
            bytes = bytes .. pb.encode('game.Player', {[f[1]] = f[2]})
            f.ends = #bytes
            boundary[#bytes] = true
        end
        local tables = 0
        for n = 0, #bytes do
            local ok, r = pcall(pb.decode, 'game.Player', bytes:sub(1, n))
            if ok ~= (boundary[n] == true) then return n .. ': ' .. tostring(r) end
            if not ok and type(r) ~= 'string' then return n .. ': ' .. type(r) end
            if ok then
                tables = tables + 1
                for _, f in ipairs(fields) do
                    local want = f.ends <= n and f[2] or f[3]
                    if not same(r[f[1]], want) then return n .. ': field ' .. f[1] end
                end
            end
        end
        return tables
    )"),
              "7");
}

TEST_F(PbMalformed, CorruptedBytesDecodeOrRaise) {
    EXPECT_EQ(eval(R"(
        local bytes = pb.encode('game.Bag', {counts = {wood = 3}, places = {[2] = {x = 1}},
            label = 'x', kinds = {1, 2}})
        local outcomes = 0
        for i = 1, #bytes do
            for _, b in ipairs({0, 0x7F, 0x80, 0xFF, 0x07, 0x0A}) do
                local s = bytes:sub(1, i - 1) .. string.char(b) .. bytes:sub(i + 1)
                local ok, r = pcall(pb.decode, 'game.Bag', s)
                assert(type(r) == (ok and 'table' or 'string'))
                outcomes = outcomes + 1
            end
        end
        return outcomes == #bytes * 6
    )"),
              "true");
}

TEST_F(PbMalformed, EveryPrefixOfADescriptorSetLoadsOrReportsAnOffset) {
    EXPECT_EQ(eval(R"(
        local failures = 0
        for n = 0, #SCHEMAS - 1 do
            local ok, pos = pb.load(SCHEMAS:sub(1, n))
            assert(type(pos) == 'number' and pos >= 1 and pos <= n + 1)
            if not ok then failures = failures + 1 end
        end
        return failures > 0, pb.load(SCHEMAS)
    )"),
              "true,true," + std::to_string(readFile(PB_TEST_SCHEMAS).size() + 1));
}

TEST_F(PbMalformed, DescriptorSetGarbageIsRefusedWithItsOffset) {
    // A file whose message_type (4) has a name (1) claiming 9 bytes where 2 remain.
    EXPECT_EQ(eval("return pb.load(pb.fromhex('0A 06 22 04 0A 09 41 42'))"), "false,6");
    // A tag of field 0 inside a file.
    EXPECT_EQ(eval("return pb.load(pb.fromhex('0A 02 00 00'))"), "false,3");
    // Wire type 7 at the top.
    EXPECT_EQ(eval("return pb.load(pb.fromhex('0F'))"), "false,2");
}

TEST_F(PbMalformed, HugeLengthsAllocateNothing) {
    EXPECT_EQ(
        eval("return errorof(function() local r = pb.decode('Person', "
             "pb.fromhex('0A FF FF FF FF FF FF FF FF 7F')) return r end)"),
        "bad argument #2 to 'decode' (unfinished bytes (len 9223372036854775807 at offset 11))");
}

TEST_F(PbMalformed, MutatedSchemasNeverBreakEncodeOrDecode) {
    // Corrupted descriptor sets that still parse give odd schemas (wrong types,
    // dangling names, entries without keys); every type must still encode and
    // decode safely. The mutations come from a fixed linear congruential sequence.
    EXPECT_EQ(eval(R"(
        local seed = 12345
        local function rand(n) seed = (seed * 1103515245 + 12345) % 2147483648; return seed % n end
        local sample = pb.fromhex('08 96 01 12 03 61 62 63 1A 04 08 01 10 02 22 02 01 02 2A 00 30 01 3D 01 02 03 04')
        local value = {id = 1, name = 'n', pos = {x = 1}, items = {1, 2}, counts = {a = 1}, intList = {3},
                       kind = 'KIND_SEA', color = 'Green', messageValue = {{}}, next = {value = 1}}
        local loaded, outcomes = 0, 0
        for round = 1, 300 do
            local bytes = {SCHEMAS:byte(1, -1)}
            for _ = 1, 1 + rand(3) do
                local at = 1 + rand(#bytes)
                bytes[at] = rand(256)
            end
            local mutated = {}
            for i, b in ipairs(bytes) do mutated[i] = string.char(b) end
            pb.clear()
            if pb.load(table.concat(mutated)) then
                loaded = loaded + 1
                for name in pb.types() do
                    pcall(pb.decode, name, sample)
                    pcall(pb.encode, name, value)
                    pcall(pb.defaults, name)
                    outcomes = outcomes + 1
                end
            end
        end
        return loaded > 0, outcomes > 0
    )"),
              "true,true");
}

}  // namespace
