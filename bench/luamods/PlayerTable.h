#pragma once

// The Player message every module benchmark encodes and decodes, as a Lua table
// constructor, so the figures compare the same data.

namespace luabench {

inline constexpr const char* kPlayerTable = R"lua({
    id = 1234567, name = "Harbour Master Lin", level = 42, exp = 9876543210,
    gold = 150000, vip = 3, pos = { x = 1024, y = 768 },
    items = {101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,119,120},
    friends = { {id=2001,name="Mei"}, {id=2002,name="Oskar"}, {id=2003,name="Ravi"} },
    motto = "Build the harbour before the storm season",
})lua";

}  // namespace luabench
