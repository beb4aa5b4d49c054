#pragma once

#include "engine/lua/ApiModel.h"

#include <string>

namespace engine::lua {

// Reads the Lua language server's annotations in a script's text into the API
// model: a run of `---` lines (description, @class, @field, @param, @return,
// @type) describes the declaration on the line after it. Declarations
// without annotations are not part of the API, except `local V = Vector2`,
// which lets later `function V.New` lines name their class.
class AnnotationReader {
public:
    static void read(const std::string& text, ApiModel& model);
};

}  // namespace engine::lua
