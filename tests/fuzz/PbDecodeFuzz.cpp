// pb.decode of any bytes as each message type of the test schemas: a table or
// a raised message. What decodes must encode again and decode to the same
// values.

#include "LuaDecodeTarget.h"
#include "luamods/pb/PbModule.h"

namespace {

// Defines the script's decode(selector, bytes) over the loaded schemas. SCHEMAS must be set before
// run, as the script reads it at once. The type is picked by remainder: selector 9 gives 9 % 8 + 1
// = 2, game.Scalars. A string comes back only when the two decoded tables differ, and
// LuaHost::call then stops the run. same walks both tables to find values lost or gained, and
// takes two NaNs as equal, since NaN never equals itself.
void setUp(fuzz::LuaHost& lua) {
    lua.setBytes("SCHEMAS", fuzz::readFile(FUZZ_PB_SCHEMAS));
    lua.run(R"(
        assert(pb.load(SCHEMAS))
        local types = {'game.Player', 'game.Scalars', 'game.Bag', 'game.Node', 'Person',
                       'Defaults', 'Holder', 'MyMessage'}
        -- A decoded table keeps every oneof member it met, and "choice" names
        -- the last on the wire; re-encoded, they go out in field order, so
        -- only the members are compared. An empty repeated field is not
        -- written, so it reads back as absent.
        local function empty(v) return v == nil or (type(v) == 'table' and next(v) == nil) end
        local function same(a, b)
            if empty(a) and empty(b) then return true end
            if type(a) ~= 'table' or type(b) ~= 'table' then
                return a == b or (a ~= a and b ~= b)
            end
            for k, v in pairs(a) do
                if k ~= 'choice' and not same(v, b[k]) then return false end
            end
            for k, v in pairs(b) do
                if a[k] == nil and not empty(v) then return false end
            end
            return true
        end
        function decode(selector, bytes)
            local t = types[selector % #types + 1]
            local first = pb.decode(t, bytes)
            assert(type(first) == 'table')
            local again = pb.decode(t, pb.encode(t, first))
            if not same(first, again) then return 'round trip differs for ' .. t end
        end
    )");
}

}  // namespace

const fuzz::LuaDecodeTarget& fuzz::decodeTarget() {
    // The global name must stay pb, as the script calls pb.load, pb.decode and pb.encode.
    static const LuaDecodeTarget target{luaopen_pb, "pb", setUp};
    return target;
}
