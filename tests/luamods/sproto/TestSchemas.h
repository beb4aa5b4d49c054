/*
 * Chains one set of declarations through SchemaBuilder and returns the finished bytes, building
 * them afresh on each call.
 */
#pragma once

#include <string>

#include "luamods/sproto/SprotoSchemaBuilder.h"

namespace sprototest {

// The README's Person and Data, plus keyed arrays, a map, binary and nested structs.
inline std::string readmeSchema() {
    // Types may be declared in any order because build sorts by name: Bag, Data, Item, Pair,
    // Person and Slot become 0 to 5, so Person's children refer to 4. Fields keep the order given
    // here. Bag leaves tags 6 and 8 unused, so its messages need skips even when the fields around
    // them are set.
    return SchemaBuilder()
        .type("Person", {{"name", 0, "string"},
                         {"age", 1, "integer"},
                         {"marital", 2, "boolean"},
                         {"children", 3, "*Person"}})
        .type("Data", {{"numbers", 0, "*integer"},
                       {"bools", 1, "*boolean"},
                       {"number", 2, "integer"},
                       {"bignumber", 3, "integer"},
                       {"double", 4, "double"},
                       {"doubles", 5, "*double"},
                       {"fpn", 6, "integer(2)"}})
        .type("Item", {{"id", 0, "integer"}, {"name", 1, "string"}})
        .type("Pair", {{"key", 0, "string"}, {"value", 1, "integer"}})
        .type("Slot", {{"at", 0, "integer"}, {"item", 1, "Item"}})
        .type("Bag", {{"byid", 0, "*Item(id)"},
                      {"byname", 1, "*Item(name)"},
                      {"counts", 2, "*Pair()"},
                      {"tags", 3, "*string"},
                      {"ratio", 4, "*integer(2)"},
                      {"flags", 5, "*boolean"},
                      {"blob", 7, "binary"},
                      {"item", 9, "Item"},
                      {"slots", 10, "*Slot()"}})
        .build();
}

}  // namespace sprototest
