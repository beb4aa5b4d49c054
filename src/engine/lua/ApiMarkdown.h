#pragma once

#include "engine/lua/ApiModel.h"

#include <string>

namespace engine::lua {

// The Markdown reference of `--dump-api=markdown` (docs/api.md): globals, then one section per
// class and enumeration with a table of members.
class ApiMarkdown {
public:
    static std::string write(const ApiModel& model);
};

}  // namespace engine::lua
