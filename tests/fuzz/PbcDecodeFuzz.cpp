// protobuf.c reading any bytes: through the script driver's _decode path and
// through a reader message, as each type of the test set; a value or a raised
// message, never a crash.

#include "LuaDecodeTarget.h"
#include "luamods/protobuf_c/luaopen_protobuf_c.h"

namespace {

void setUp(fuzz::LuaHost& lua) {
    lua.run("protobuf = {c = c}");
    lua.setBytes("SCHEMAS", fuzz::readFile(FUZZ_PBC_DESCRIPTORS));
    lua.run("pbc = dofile('" FUZZ_PBC_DRIVER "').new(SCHEMAS)");
    lua.run(R"(
        local types = {'tutorial.Person', 'tutorial.AddressBook', 'kit.Scalars',
                       'kit.Defaults', 'extra.Scope', 'game.Player'}
        function decode(selector, bytes)
            local t = types[selector % #types + 1]
            if selector >= 128 then
                local m = c._rmessage_new(pbc.env, t, bytes)
                if m then c._rmessage_delete(m) end
                return
            end
            pbc:decode(t, bytes)
        end
    )");
}

}  // namespace

const fuzz::LuaDecodeTarget& fuzz::decodeTarget() {
    static const LuaDecodeTarget target{luaopen_protobuf_c, "c", setUp};
    return target;
}
