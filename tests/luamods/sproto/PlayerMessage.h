#pragma once

// The typical game message measured by the benchmarks: a player with a nested position, a
// repeated integer, a repeated struct, strings and several integers (one beyond 32 bits).

#include <string>

#include "SprotoSchemaBuilder.h"  // same folder, so the benchmark can include it too

namespace sprototest {

inline std::string playerSchema() {
    return SchemaBuilder()
        .type("Player", {{"id", 0, "integer"},
                         {"name", 1, "string"},
                         {"level", 2, "integer"},
                         {"exp", 3, "integer"},
                         {"gold", 4, "integer"},
                         {"vip", 5, "integer"},
                         {"pos", 6, "Pos"},
                         {"items", 7, "*integer"},
                         {"friends", 8, "*Friend"},
                         {"motto", 9, "string"}})
        .type("Pos", {{"x", 0, "integer"}, {"y", 1, "integer"}})
        .type("Friend", {{"id", 0, "integer"}, {"name", 1, "string"}})
        .build();
}

inline const char* kPlayerTable = R"lua({
    id = 1234567, name = "Harbour Master Lin", level = 42, exp = 9876543210, gold = 150000,
    vip = 3, pos = { x = 1024, y = 768 },
    items = {101,102,103,104,105,106,107,108,109,110,111,112,113,114,115,116,117,118,119,120},
    friends = { {id=2001,name="Mei"}, {id=2002,name="Oskar"}, {id=2003,name="Ravi"} },
    motto = "Build the harbour before the storm season" })lua";

}  // namespace sprototest
