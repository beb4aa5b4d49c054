// sproto.core decode and unpack of any bytes: a value or a raised message.

#include "FuzzInput.h"
#include "LuaHost.h"
#include "luamods/sproto/SprotoModule.h"
#include "luamods/sproto/TestSchemas.h"

namespace {

fuzz::LuaHost& host() {
    static fuzz::LuaHost* h = [] {
        static fuzz::LuaHost lua(luaopen_sproto_core, "core");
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
        return &lua;
    }();
    return *h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    host().call("decode", data[0], data + 1, size - 1);
    return 0;
}
