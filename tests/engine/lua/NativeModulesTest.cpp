/*
 * Checks the native Lua modules that NativeModules::open adds to a state, by running short chunks
 * and comparing their first result in C++. JSON, pattern matching, bit operations, sockets with
 * MIME encoding and the protocol modules have a test each.
 */
#include "engine/lua/Lua.h"
#include "engine/lua/NativeModules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using engine::lua::State;

class NativeModulesTest : public ::testing::Test {
protected:
    void SetUp() override { engine::lua::NativeModules::open(state.raw()); }
    // Gives the first result only, so the chunk must return at least one value.
    engine::lua::Value eval(const std::string& chunk) {
        return std::move(state.doString(chunk)[0]);
    }
    State state;
};

TEST_F(NativeModulesTest, JsonEncodesAndDecodes) {
    EXPECT_EQ(
        eval("local cjson = require 'cjson' local t = cjson.decode('{\"a\":[1,2,{\"b\":\"x\"}]}') "
             "return t.a[3].b .. #t.a .. cjson.encode({1, 2})")
            .asString(),
        "x3[1,2]");
    EXPECT_TRUE(eval("return package.loaded['cjson.safe'].decode('{bad') == nil").asBool());
    EXPECT_TRUE(eval("return package.loaded['cjson'] ~= package.loaded['cjson.safe']").asBool());
}

TEST_F(NativeModulesTest, LpegMatches) {
    // The comma is optional in the pattern, so the last number matches without one.
    EXPECT_EQ(
        eval(
            "local lpeg = require 'lpeg' local digits = lpeg.C(lpeg.R('09')^1) "
            "local p = (digits * lpeg.P(',')^-1)^0 return table.concat({p:match('12,345,6')}, '+')")
            .asString(),
        "12+345+6");
}

TEST_F(NativeModulesTest, BitIsLuaJitsOwn) {
    // 0xff and 0x0f give 15, 1 shifted by 4 gives 16, together 31.
    EXPECT_EQ(
        eval("local bit = require 'bit' return bit.band(0xff, 0x0f) + bit.lshift(1, 4)").asNumber(),
        31);
}

TEST_F(NativeModulesTest, SocketAndMimeLoadThroughRequire) {
    // Has to come before the require below, which would fill package.loaded.
    EXPECT_TRUE(
        eval(
            "return package.loaded['socket.core'] == nil and package.preload['socket.core'] ~= nil")
            .asBool());
    // Port 0 lets the system choose a free port, so the test cannot clash with one in use.
    EXPECT_EQ(eval("local socket = require 'socket.core' local s = assert(socket.tcp()) "
                   "assert(s:bind('127.0.0.1', 0)) local _, port = s:getsockname() s:close() "
                   "return type(port)")
                  .asString(),
              "string");
    EXPECT_EQ(eval("local mime = require 'mime.core' return (mime.b64('hello'))").asString(),
              "aGVsbG8=");
}

TEST_F(NativeModulesTest, ProtocolModulesAreLoadedOrReportedMissing) {
    auto missing = engine::lua::NativeModules::missing();
    for (const char* name : {"pb", "sproto.core", "protobuf.c"}) {
        bool loaded = eval(std::string("return package.loaded['") + name + "'] ~= nil").asBool();
        bool reported = std::find(missing.begin(), missing.end(), name) != missing.end();
        // Unequal means exactly one holds: a module that is both loaded and reported, or neither,
        // fails.
        EXPECT_NE(loaded, reported) << name;
    }
}

}  // namespace
