// sproto.core decode and unpack of any bytes: a value or a raised message.

#include "LuaDecodeTarget.h"
#include "luamods/sproto/SprotoModule.h"
#include "luamods/sproto/TestSchemas.h"

namespace {

// Looks up the six types once, at set-up, for decode to choose from. Selectors from 128 up unpack
// and repack the bytes; lower ones pick a type, so 8 gives 8 % 6 + 1 = 3, Item.
void setUp(fuzz::LuaHost& lua) {
    lua.setBytes("SCHEMA", sprototest::readmeSchema());
    lua.run(R"(
        local sp = assert(core.newproto(SCHEMA))
        local types = {}
        for i, name in ipairs({'Person', 'Data', 'Item', 'Pair', 'Slot', 'Bag'}) do
            types[i] = assert(core.querytype(sp, name))
        end
        function decode(selector, bytes)
            if selector >= 128 then
                core.pack(core.unpack(bytes))
                return
            end
            local t = types[selector % #types + 1]
            local value = core.decode(t, bytes)
            core.decode(t, core.encode(t, value))
        end
    )");
}

}  // namespace

const fuzz::LuaDecodeTarget& fuzz::decodeTarget() {
    // The script reaches the module as core, so this name must match it.
    static const LuaDecodeTarget target{luaopen_sproto_core, "core", setUp};
    return target;
}
