/*
 * Feeds the sproto decoder, unpacker and schema parser with truncated, hand-built and randomly
 * altered bytes, and checks that each call either succeeds or reports its one expected error. The
 * fixture encodes sample messages once into the Lua global samples, and the tests cut or alter
 * copies of them. Most loops run inside one Lua chunk, which returns a short verdict that the C++
 * side compares. The random tests use fixed seeds, so a failing round comes back on the next run.
 * The last test measures Lua heap growth instead of errors.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>

#include "luamods/sproto/SprotoSchema.h"

#include "luamods/sproto/SprotoLua.h"
#include "luamods/sproto/SprotoSchemaBuilder.h"
#include "luamods/sproto/TestSchemas.h"

namespace sprototest {
namespace {

// Each entry of samples is a pair {type, encoded bytes}, so a loop can decode any sample without
// knowing its schema type. The values mix nesting, negative numbers, an integer beyond 32 bits,
// doubles, keyed tables and a string with a zero byte, to reach many decoder branches.
class SprotoHostile : public SprotoLua {
protected:
    // loadSchema must run first, because it sets the globals Person, Data and Bag that the chunk
    // passes to core.encode.
    SprotoHostile() {
        loadSchema(readmeSchema(), {"Person", "Data", "Bag"});
        run(R"(
            samples = {
                {Person, core.encode(Person, {name = "root", age = 70000, marital = true,
                    children = {{name = "a", children = {{name = "b", age = -3}}}, {age = 2}}})},
                {Data, core.encode(Data, {numbers = {1, -2, 2^40}, bools = {true, false},
                    number = 5, bignumber = -1e12, double = 0.5, doubles = {1, 2}, fpn = 3.14})},
                {Bag, core.encode(Bag, {byid = {[1] = {id = 1, name = "x"}},
                    counts = {k = 1, j = 2}, tags = {"p", "q"}, ratio = {0.5}, blob = "\0\1",
                    item = {id = 9}, slots = {[3] = {id = 4, name = "s"}}})},
            }
        )");
    }
};

// Cuts each sample at every length from 0 to one byte short. The untouched sample is decoded
// first, so a broken sample cannot pass as a row of expected errors.
TEST_F(SprotoHostile, EveryTruncationIsADecodeError) {
    auto r = run(R"(
        for _, s in ipairs(samples) do
            local st, bytes = s[1], s[2]
            assert(core.decode(st, bytes))
            for i = 0, #bytes - 1 do
                local ok, err = pcall(core.decode, st, bytes:sub(1, i))
                if ok or err ~= "decode error" then return i .. ": " .. tostring(err) end
            end
        end
        return ""
    )");
    // An empty string means that no cut misbehaved; otherwise the chunk returns the cut length and
    // what decode gave.
    EXPECT_EQ(r, std::vector<std::string>{""});
}

// Prefixes of a valid packed message: one that ends where a word of the
// packing ends unpacks to exactly the words before it (found here by walking
// the packing), any other raises; and only the whole message decodes, to the
// value it was made from.
TEST_F(SprotoHostile, EveryPrefixOfAPackedMessageUnpacksTheWordsItHolds) {
    // The walk fills words[n] with the number of 8-byte words held by the first n packed bytes,
    // and leaves it nil where n falls inside a word. A mask byte is followed by one byte per set
    // bit, so mask 0x15 takes 1 + 3 bytes. Mask 255 is followed by a count byte c and 8 * (c + 1)
    // raw bytes. The empty prefix counts as zero words, so unpacking it must succeed, while
    // decoding its result must fail.
    auto r = run(R"(
        local values = {
            {Person, {name = "root", age = 70000, marital = true,
                children = {{name = "a", children = {{name = "b", age = -3}}}, {age = 2}}}},
            {Bag, {counts = {k = 1, j = 2}, tags = {"p", "q"}, blob = "\0\1", item = {id = 9}}},
        }
        local prefixes = 0
        for _, v in ipairs(values) do
            local plain = core.encode(v[1], v[2])
            local packed = core.pack(plain)
            local words, pos = {[0] = 0}, 1
            local count = 0
            while pos <= #packed do
                local mask = packed:byte(pos)
                if mask == 255 then
                    count = count + packed:byte(pos + 1) + 1
                    pos = pos + 2 + 8 * (packed:byte(pos + 1) + 1)
                else
                    local bits = 0
                    for b = 0, 7 do bits = bits + math.floor(mask / 2 ^ b) % 2 end
                    count = count + 1
                    pos = pos + 1 + bits
                end
                words[pos - 1] = count
            end
            for n = 0, #packed do
                local ok, got = pcall(core.unpack, packed:sub(1, n))
                if ok ~= (words[n] ~= nil) then return n .. ": " .. tostring(got) end
                if ok then
                    prefixes = prefixes + 1
                    if got ~= core.unpack(packed):sub(1, 8 * words[n]) then
                        return n .. ": other bytes"
                    end
                    local decoded, value = pcall(core.decode, v[1], got)
                    if decoded ~= (n == #packed) then return n .. ": " .. tostring(value) end
                    if decoded and diff(value, v[2]) ~= "" then return diff(value, v[2]) end
                elseif got ~= "Invalid unpack stream" then
                    return n .. ": " .. tostring(got)
                end
            end
        end
        return prefixes > 2 and "every prefix as expected" or "only " .. prefixes .. " unpack"
    )");
    EXPECT_EQ(r, std::vector<std::string>{"every prefix as expected"});
}

// In these bytes a struct is a 16-bit entry count, the entries, then the data items, each behind a
// 32-bit length, all little-endian. Entry 0 takes the next data item, an odd entry v skips (v + 1)
// / 2 tags, and any other even entry holds v / 2 - 1 inline. So 0300 skips tags 0 and 1, and the
// 0000 after it gives tag 2 a data item.
TEST_F(SprotoHostile, MalformedStructsAreDecodeErrors) {
    struct Case {
        const char* what;
        const char* type;
        const char* bytes;
    };
    // Each case breaks one rule and keeps the rest consistent, so the lengths must be recounted
    // after an edit. In "nested struct shorter than its item" the array has 7 bytes: a 4-byte
    // length of 3, then 0000 for a struct without entries, which leaves one byte over. In "element
    // past its array" the element claims 9 bytes where 2 remain.
    const Case cases[] = {
        {"empty input", "Person", ""},
        {"half a header", "Person", "03"},
        {"entries past the end", "Person", "0500 0000"},
        {"item past the end", "Person", "0100 0000 10000000 0102"},
        {"3-byte integer", "Data", "0200 0300 0000 03000000 010203"},
        {"4-byte double", "Data", "0200 0700 0000 04000000 00000000"},
        {"integer width 5", "Data", "0100 0000 06000000 05 0102030405"},
        {"integers not filling the width", "Data", "0100 0000 06000000 04 0102030405"},
        {"double width 4", "Data", "0200 0900 0000 05000000 04 00000000"},
        {"inline string", "Person", "0100 0400"},
        {"inline array", "Data", "0100 0400"},
        {"boolean as data item", "Person", "0200 0300 0000 01000000 01"},
        {"nested struct shorter than its item", "Person",
         "0200 0500 0000 07000000 03000000 0000 00"},
        {"element past its array", "Person", "0200 0500 0000 06000000 09000000 0000"},
        {"element length cut", "Person", "0200 0500 0000 02000000 0900"},
        {"keyed element without its key", "Bag",
         "0100 0000 0F000000 0B000000 0200 0100 0000 01000000 63"},
        {"map pair without its key", "Bag", "0200 0300 0000 0A000000 06000000 0200 0100 0400"},
    };
    // The type name is pasted into the Lua code, so it must be one of the globals set by the
    // fixture.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setBytes("bytes", fromHex(c.bytes));
        EXPECT_EQ(error(std::string("core.decode(") + c.type + ", bytes)"), "decode error");
    }
}

// Each round overwrites one to three bytes and keeps the length, so a change can hit counts,
// lengths or plain values. A changed value may still decode, hence both outcomes are accepted, but
// an error with any other text ends the loop.
TEST_F(SprotoHostile, MutatedMessagesDecodeOrFailCleanly) {
    auto r = run(R"(
        math.randomseed(7)
        local decoded, failed = 0, 0
        for round = 1, 3000 do
            local s = samples[round % #samples + 1]
            local bytes = s[2]
            for _ = 1, math.random(1, 3) do
                local at = math.random(1, #bytes)
                bytes = bytes:sub(1, at - 1) .. string.char(math.random(0, 255)) .. bytes:sub(at + 1)
            end
            local ok, err = pcall(core.decode, s[1], bytes)
            if ok then decoded = decoded + 1
            elseif err == "decode error" then failed = failed + 1
            else return "unexpected: " .. tostring(err) end
        end
        return decoded > 0 and failed > 0
    )");
    // True needs at least one success and one failure, which shows that the mutations reach past
    // the first header check.
    EXPECT_EQ(r, std::vector<std::string>{"true"});
}

// Changes one byte of the schema text that loadSchema left in the global schema. A schema that
// still loads is then used, since a wrong index or tag might only show up while encoding or
// decoding.
TEST_F(SprotoHostile, MutatedSchemasLoadOrAreRefused) {
    // Encode and decode run under pcall because the altered types may rightly reject the values,
    // whereas core.default is called bare and must not raise. A type name can itself be altered,
    // so querytype may find nothing. Each loaded schema is deleted before the next round.
    auto r = run(R"(
        math.randomseed(11)
        local loaded, refused = 0, 0
        for round = 1, 2000 do
            local bytes = schema
            local at = math.random(1, #bytes)
            bytes = bytes:sub(1, at - 1) .. string.char(math.random(0, 255)) .. bytes:sub(at + 1)
            local p = core.newproto(bytes)
            if p then
                loaded = loaded + 1
                for _, name in ipairs({"Person", "Data", "Bag", "Item", "Pair"}) do
                    local st = core.querytype(p, name)
                    if st then
                        pcall(core.encode, st, {name = "n", age = 1, numbers = {1}, item = {}})
                        for _, s in ipairs(samples) do pcall(core.decode, st, s[2]) end
                        core.default(st)
                    end
                end
                core.deleteproto(p)
            else
                refused = refused + 1
            end
        end
        return loaded > 0 and refused > 0
    )");
    EXPECT_EQ(r, std::vector<std::string>{"true"});
}

// Mutated inputs in heap buffers of their exact size, so an overread shows under sanitizers.
TEST_F(SprotoHostile, MutatedBytesInExactBuffersNeverReadPastTheEnd) {
    std::mt19937 rng(99);
    // Takes the string by value, so the caller's sample stays intact for later rounds.
    auto mutate = [&](std::string bytes) {
        // About one input in four is cut to a random length from 0 to its full size; the others
        // keep their length.
        size_t cut = rng() % 4 == 0 ? rng() % (bytes.size() + 1) : bytes.size();
        bytes.resize(cut);
        // Counts down to 0 inclusive, so a start value of 2 gives three overwrites. The empty
        // check prevents a modulo by zero after a cut to nothing.
        for (int n = int(rng() % 3); n >= 0 && !bytes.empty(); --n) {
            bytes[rng() % bytes.size()] = char(rng());
        }
        return bytes;
    };
    auto samples =
        run("return samples[1][2], samples[2][2], samples[3][2], core.pack(samples[1][2])");
    ASSERT_EQ(samples.size(), 4u);
    const char* types[] = {"Person", "Data", "Bag"};
    const std::string schema = readmeSchema();
    int outcomes[2] = {0, 0};
    for (int round = 0; round < 1500; ++round) {
        int which = round % 3;
        std::string bytes = mutate(samples[size_t(which)]);
        auto buffer = std::make_unique<char[]>(bytes.size());
        std::copy(bytes.begin(), bytes.end(), buffer.get());
        // Passes the raw address and length, because a Lua string would be a copy in Lua's own
        // memory and hide an overread. The buffer must live until run returns; the global ptr is
        // replaced in the next round.
        lua_pushlightuserdata(L, buffer.get());
        lua_setglobal(L, "ptr");
        lua_pushinteger(L, lua_Integer(bytes.size()));
        lua_setglobal(L, "len");
        auto r = run(std::string("local ok, err = pcall(core.decode, ") + types[which] +
                     ", ptr, len) "
                     "local uok, uerr = pcall(core.unpack, ptr, len) "
                     "return ok or err, uok or uerr");
        // run returns an empty vector after a Lua error, so the size is checked before r[0] and
        // r[1] are read.
        ASSERT_EQ(r.size(), 2u);
        ASSERT_TRUE(r[0] == "true" || r[0] == "decode error") << r[0];
        ASSERT_TRUE(r[1] == "true" || r[1] == "Invalid unpack stream") << r[1];
        // The comparison is the index: outcomes[0] counts failed decodes and outcomes[1]
        // successful ones.
        ++outcomes[r[0] == "true"];

        std::string mutatedSchema = mutate(schema);
        auto schemaBuffer = std::make_unique<uint8_t[]>(mutatedSchema.size());
        std::copy(mutatedSchema.begin(), mutatedSchema.end(), schemaBuffer.get());
        auto parsed =
            city::luamods::sproto::SprotoSchema::parse(schemaBuffer.get(), mutatedSchema.size());
        // Walks the schema that survived parsing, so that bad indexes left in it would be followed
        // here; the text itself is not needed.
        if (parsed) (void)parsed->describe();
    }
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
}

// A type with many fields must not make each tiny element of the input allocate for all of them.
TEST_F(SprotoHostile, MemoryStaysProportionalToTheInput) {
    std::vector<FieldDecl> fields;
    // Gives Wide the integer tags 0 to 499, none of which the message ever sets.
    for (int i = 0; i < 500; ++i)
        fields.push_back({"f" + std::to_string(i), i, "integer"});
    fields.push_back({"list", 500, "*Wide"});
    SchemaBuilder builder;
    builder.type("Wide", fields);
    setBytes("wide", builder.build());

    // One array element of 6 bytes: a length of 2, then a struct with zero entries.
    std::string element = fromHex("02000000 0000");
    std::string items;
    for (int i = 0; i < 100000; ++i)
        items += element;
    // Entry E703 is 999 and skips (999 + 1) / 2 = 500 tags, so the following 0000 gives tag 500,
    // the field list, its data item. The item's length and its 100000 elements come next.
    std::string message = fromHex("0200 E703 0000");
    appendU32(message, uint32_t(items.size()));
    setBytes("bytes", message + items);

    // The message has 600010 bytes, so the limit is about 192 bytes of growth per element.
    // Reserving 500 slots of 8 bytes for each would take 4000. The heap is collected twice before
    // measuring, so objects held back for finalizers are gone too, and count is in kilobytes,
    // hence the factor 1024.
    auto r = run(R"(
        local Wide = core.querytype(assert(core.newproto(wide)), "Wide")
        collectgarbage() collectgarbage()
        local before = collectgarbage("count")
        local t = core.decode(Wide, bytes)
        local grown = (collectgarbage("count") - before) * 1024
        return #t.list, grown < 32 * #bytes
    )");
    EXPECT_EQ(r, (std::vector<std::string>{"100000", "true"}));
}

}  // namespace
}  // namespace sprototest
