/*
 * Gives the sproto tests a Lua state with the core module loaded, plus helpers to move bytes and
 * results between C++ and Lua. The constructor prepares the state, setBytes and loadSchema fill
 * globals, and run and error execute chunks that use them. Both restore the stack to its earlier
 * height, so calls can follow one another in one test.
 */
#include "luamods/sproto/SprotoLua.h"

namespace sprototest {

namespace {

// diff returns an empty string for equal values, otherwise the path of a difference. Its second
// loop finds keys that only b has. The parentheses in hex drop the count that gsub also returns.
const char* kPrelude = R"lua(
function diff(a, b, path)
    path = path or "value"
    if type(a) ~= type(b) then return path .. ": " .. type(a) .. " vs " .. type(b) end
    if type(a) ~= "table" then
        if a == b then return "" end
        return path .. ": " .. tostring(a) .. " vs " .. tostring(b)
    end
    for k, v in pairs(a) do
        local d = diff(v, b[k], path .. "." .. tostring(k))
        if d ~= "" then return d end
    end
    for k in pairs(b) do
        if a[k] == nil then return path .. "." .. tostring(k) .. ": unexpected" end
    end
    return ""
end
function hex(s)
    return (s:gsub(".", function(c) return string.format("%02X", c:byte()) end))
end
)lua";

}  // namespace

// Spaces only group the digits and may stand anywhere. A single digit left at the end is ignored.
std::string fromHex(const std::string& hex) {
    std::string digits;
    for (char c : hex) {
        if (c != ' ') digits += c;
    }
    std::string out;
    for (size_t i = 0; i + 1 < digits.size(); i += 2) {
        out += char(std::stoi(digits.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes from 80 upward from giving a negative index.
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The opener leaves the module table on the stack, and lua_setglobal takes it from there.
SprotoLua::SprotoLua() : L(luaL_newstate()) {
    luaL_openlibs(L);
    luaopen_sproto_core(L);
    lua_setglobal(L, "core");
    EXPECT_EQ(luaL_dostring(L, kPrelude), 0);
}

SprotoLua::~SprotoLua() {
    lua_close(L);
}

// Passes the length explicitly, so zero bytes inside the data are kept.
void SprotoLua::setBytes(const char* name, const std::string& bytes) {
    lua_pushlstring(L, bytes.data(), bytes.size());
    lua_setglobal(L, name);
}

// Sets the globals schema and sp, and one global per type, so each listed name must be a valid Lua
// identifier.
void SprotoLua::loadSchema(const std::string& schema, const std::vector<std::string>& types) {
    setBytes("schema", schema);
    std::string code = "sp = assert(core.newproto(schema))\n";
    for (const std::string& t : types) {
        code += t + " = assert(core.querytype(sp, '" + t + "'))\n";
    }
    run(code);
}

// Returns every result as text: strings byte for byte, numbers and booleans through Lua's
// tostring, anything else as its type name, such as "nil". A Lua error fails the test and gives an
// empty vector.
std::vector<std::string> SprotoLua::run(const std::string& code) {
    int base = lua_gettop(L);
    if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        ADD_FAILURE() << "Lua error: " << lua_tostring(L, -1) << "\nin:\n" << code;
        lua_settop(L, base);
        return {};
    }
    std::vector<std::string> results;
    for (int i = base + 1; i <= lua_gettop(L); ++i) {
        switch (lua_type(L, i)) {
            case LUA_TSTRING: {
                size_t len;
                const char* s = lua_tolstring(L, i, &len);
                results.emplace_back(s, len);
                break;
            }
            case LUA_TNUMBER:
            case LUA_TBOOLEAN:
                lua_getglobal(L, "tostring");
                lua_pushvalue(L, i);
                lua_call(L, 1, 1);
                results.emplace_back(lua_tostring(L, -1));
                lua_pop(L, 1);
                break;
            default:
                results.emplace_back(luaL_typename(L, i));
        }
    }
    lua_settop(L, base);
    return results;
}

// Expects the code to raise. The prefix is cut at the first ": " after "]:", so [string "x"]:1:
// decode error becomes "decode error".
std::string SprotoLua::error(const std::string& code) {
    int base = lua_gettop(L);
    std::string message = "(no error)";
    if (luaL_loadstring(L, code.c_str()) != 0) {
        message = std::string("(syntax) ") + lua_tostring(L, -1);
    } else if (lua_pcall(L, 0, 0, 0) != 0) {
        message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(non-string error)";
        // LuaJIT prefixes the chunk position of the call; the tests compare the message only.
        if (message.rfind("[string ", 0) == 0) {
            size_t colon = message.find("]:");
            size_t text = colon == std::string::npos ? colon : message.find(": ", colon + 2);
            if (text != std::string::npos) message.erase(0, text + 2);
        }
    }
    lua_settop(L, base);
    return message;
}

}  // namespace sprototest
