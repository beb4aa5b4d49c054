/*
 * Feeds each input to one Lua host, which the first non-empty input builds from the target's open
 * function, global name and setUp.
 */
#include "LuaDecodeTarget.h"

namespace {

fuzz::LuaHost& host() {
    static fuzz::LuaHost* made = [] {
        const fuzz::LuaDecodeTarget& target = fuzz::decodeTarget();
        static fuzz::LuaHost lua(target.open, target.global);
        target.setUp(lua);
        return &lua;
    }();
    return *made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    host().call("decode", data[0], data + 1, size - 1);
    return 0;
}
