#pragma once
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <lua.hpp>

#include "luamods/pb/PbModule.h"

// A real LuaJIT state with "pb" opened as the global `pb` and the test schemas
// loaded. Helpers defined in Lua:
//   hex(s)           bytes as "0A 03 01"
//   errorof(f, ...)  the error text of calling f without its position, or "no error"
//   same(a, b)       deep equality of plain values and tables
class LuaPbFixture : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        luaL_openlibs(L);
        lua_pushcfunction(L, luaopen_pb);
        lua_call(L, 0, 1);
        lua_setglobal(L, "pb");
        std::string schemas = readFile(PB_TEST_SCHEMAS);
        lua_pushlstring(L, schemas.data(), schemas.size());
        lua_setglobal(L, "SCHEMAS");
        ASSERT_EQ(run(R"(
            assert(pb.load(SCHEMAS))
            hex = pb.tohex
            function errorof(f, ...)
                local ok, e = pcall(f, ...)
                if ok then return "no error" end
                return (tostring(e):gsub("^.-:%d+: ", "", 1))
            end
            function same(a, b)
                if type(a) ~= "table" or type(b) ~= "table" then return a == b end
                for k, v in pairs(a) do if not same(v, b[k]) then return false end end
                for k in pairs(b) do if a[k] == nil then return false end end
                return true
            end
        )"),
                  "");
    }

    void TearDown() override { lua_close(L); }

    static std::string readFile(const std::string& path) {
        std::ifstream file(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << file.rdbuf();
        return bytes.str();
    }

    // Runs a chunk; "" on success, otherwise the error message.
    std::string run(const std::string& code) {
        lua_settop(L, 0);
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
            std::string error = lua_tostring(L, -1);
            lua_settop(L, 0);
            return error;
        }
        return "";
    }

    // Runs a chunk and joins its results, each through tostring, with ",".
    // A failing chunk gives "error: <message>".
    std::string eval(const std::string& code) {
        lua_settop(L, 0);
        if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            std::string error = std::string("error: ") + lua_tostring(L, -1);
            lua_settop(L, 0);
            return error;
        }
        std::string joined;
        int count = lua_gettop(L);
        for (int i = 1; i <= count; ++i) {
            lua_getglobal(L, "tostring");
            lua_pushvalue(L, i);
            lua_call(L, 1, 1);
            if (i > 1) joined += ",";
            joined += lua_tostring(L, -1);
            lua_pop(L, 1);
        }
        lua_settop(L, 0);
        return joined;
    }

    void setGlobalBytes(const char* name, const std::string& bytes) {
        lua_pushlstring(L, bytes.data(), bytes.size());
        lua_setglobal(L, name);
    }

    lua_State* L = nullptr;
};
