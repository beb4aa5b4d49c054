#pragma once

#include "engine/lua/ApiModel.h"

#include <string>

namespace engine::lua {

// The plain listing of `--dump-api`: one line per class, member, global and
// enumeration with its signature, its description indented below it.
class ApiListing {
public:
    static std::string write(const ApiModel& model);
};

}  // namespace engine::lua
