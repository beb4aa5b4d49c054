/*
 * Checks sproto's zero-packing from Lua, through core.pack and core.unpack. Input is handled in
 * 8-byte words, the last one padded with zeros: a tag byte marks the non-zero bytes that follow,
 * and FF with a count starts a run of words copied whole. Exact streams, random round trips,
 * cut-off input and the pointer form are covered.
 */
#include <gtest/gtest.h>

#include <random>

#include "luamods/sproto/SprotoLua.h"

namespace sprototest {
namespace {

class SprotoPack : public SprotoLua {
protected:
    std::string call(const char* fn, const std::string& bytes) {
        // Passing the bytes through a global avoids quoting binary data inside Lua source.
        setBytes("bytes", bytes);
        auto r = run(std::string("return core.") + fn + "(bytes)");
        return r.empty() ? "(failed)" : r[0];
    }
};

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST_F(SprotoPack, PacksToExactBytesAndUnpacksToThePaddedInput) {
    struct Case {
        const char* what;
        std::string plain;
        std::string packed;
    };
    const std::string dense = fromHex("0102030405060708");
    // In the first word bytes 0, 4 and 6 are non-zero, so the tag is 1 + 16 + 64 = 0x51. The byte
    // after FF is the word count less one: 30 bytes fill four words and give FF 03. A word with
    // six non-zero bytes extends a run, while one with five ends it and gets its own tag, 1F.
    const Case cases[] = {
        {"sparse words", fromHex("0800000003000200 19000000AA010000"),
         fromHex("51080302 3119AA01")},
        {"dense run with a 6-byte tail", repeat("\x8A", 30),
         fromHex("FF03") + repeat("\x8A", 30) + fromHex("0000")},
        {"person message", fromHex("0300 0000 1C00 0200 05000000 416C696365"),
         fromHex("51031C02 F105416C6963 0165")},
        {"nothing", "", ""},
        {"zero word", fromHex("0000000000000000"), fromHex("00")},
        {"run ends at a sparse word", dense + fromHex("0102030405000000"),
         fromHex("FF00") + dense + fromHex("1F 0102030405")},
        {"six non-zero bytes join the run", dense + fromHex("0102030405060000"),
         fromHex("FF01") + dense + fromHex("0102030405060000")},
        {"a run holds at most 256 words", repeat(dense, 257),
         fromHex("FFFF") + repeat(dense, 256) + fromHex("FF00") + dense},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(toHex(call("pack", c.plain)), toHex(c.packed));
        // The outer % 8 keeps full words unpadded: 30 bytes gain 2, 16 gain 0.
        std::string padded = c.plain + std::string((8 - c.plain.size() % 8) % 8, '\0');
        EXPECT_EQ(toHex(call("unpack", c.packed)), toHex(padded));
    }
}

TEST_F(SprotoPack, RandomBuffersRoundTrip) {
    // The fixed seed makes every run use the same buffers, so a failure can be repeated.
    std::mt19937 rng(20261223);
    for (int round = 0; round < 300; ++round) {
        // Mostly small buffers, a few larger than the module's stack scratch space.
        size_t size = rng() % (round % 20 == 0 ? 40000 : 700);
        // 0 gives a buffer of zeros and 8 leaves no zero byte, so both extremes occur.
        unsigned density = rng() % 9;  // chance in 8 that a byte is non-zero
        std::string plain(size, '\0');
        for (char& c : plain) {
            if (rng() % 8 < density) c = char(1 + rng() % 255);
        }
        setBytes("plain", plain);
        // Unpacking may return more than was packed, so the prefix, the whole-word length and the
        // zero tail are checked separately.
        auto r =
            run("local p = core.unpack(core.pack(plain)) "
                "return p:sub(1, #plain) == plain, #p % 8, p:sub(#plain + 1):find('[^%z]')");
        ASSERT_EQ(r, (std::vector<std::string>{"true", "0", "nil"})) << "size " << size;
    }
}

TEST_F(SprotoPack, TruncatedStreamsRaise) {
    // Each stream ends before its tag or count is satisfied: FF 00 promises 8 bytes and has 7, and
    // 51 promises 3 and has 2.
    const char* streams[] = {
        "FF", "FF00 01020304050607", "FF01 0102030405060708", "03 01", "01", "51 0803"};
    for (const char* s : streams) {
        SCOPED_TRACE(s);
        setBytes("bytes", fromHex(s));
        EXPECT_EQ(error("core.unpack(bytes)"), "Invalid unpack stream");
    }
}

TEST_F(SprotoPack, AcceptsPointerAndLength) {
    std::string plain = fromHex("0800000003000200 19000000AA010000");
    std::string packed = fromHex("51080302 3119AA01");
    // Lua holds bare addresses here, so both strings must stay alive and unchanged until run
    // returns.
    lua_pushlightuserdata(L, plain.data());
    lua_setglobal(L, "plainPtr");
    lua_pushlightuserdata(L, packed.data());
    lua_setglobal(L, "packedPtr");
    auto r = run("return hex(core.pack(plainPtr, 16)), hex(core.unpack(packedPtr, 8))");
    EXPECT_EQ(r, (std::vector<std::string>{toHex(packed), toHex(plain)}));
}

}  // namespace
}  // namespace sprototest
