#pragma once

#include "engine/lua/ApiModel.h"

#include <string>

namespace engine::lua {

// The luacheck standard of `--dump-api=luacheck`: a config defining `stds.cityclient`, whose
// read-only globals are the classes, tables, functions and values scripts reach, each table with
// the fields its global offers, so a misspelt class or member is a warning.
class ApiLuacheck {
public:
    static std::string write(const ApiModel& model);
};

}  // namespace engine::lua
