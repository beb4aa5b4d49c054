#pragma once

#include "engine/lua/ApiModel.h"

#include <string>

namespace engine::lua {

// The Lua language server's annotation file of `--dump-api=luals`: a `---@meta` file with
// `---@class`, `---@field`, `---@param` and `---@return` for everything scripts reach, so an editor
// completes and checks the runtime's API.
class ApiAnnotations {
public:
    static std::string write(const ApiModel& model);
};

}  // namespace engine::lua
