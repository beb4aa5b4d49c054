#pragma once

#include <string>
#include <vector>

struct lua_State;

namespace engine::lua {

// Opens the native Lua modules scripts expect, in the host's order:
// pb, sproto.core, protobuf.c (each once it is built), lpeg, bit, then
// socket.core and mime.core as preload entries, then cjson and cjson.safe
// stored in package.loaded.
class NativeModules {
public:
    static void open(lua_State* L);
    // The protocol modules this build lacks (written alongside, linked once built).
    static std::vector<std::string> missing();
};

}  // namespace engine::lua
