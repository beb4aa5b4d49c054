#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "engine/lua/State.h"

namespace city::test {

// A dispatcher module for the touch dispatcher's ScriptName that notes every
// call of its handlers as "Name:arg:arg" in a global table.
struct EventScript {
    std::string log;       // the global table the calls are noted in
    std::string handlers;  // a Lua list of handler names: "OnTouch", "OnMove"
    // With a format, a table argument is written as string.format(format, v.x, v.y, v.z).
    std::string vectorFormat = {};
    std::string more = {};  // the module's own functions, which may call note(name, ...)

    std::string source() const {
        const std::string vectors = vectorFormat.empty()
                                        ? ""
                                        : "if type(v) == \"table\" then v = string.format(\"" +
                                              vectorFormat + "\", v.x, v.y, v.z) end\n";
        return R"lua(
    local M = {}
    M.__index = M
    )lua" + log +
               R"lua( = {}
    function M.New(module) return setmetatable({}, module) end
    local function note(...)
        local parts = {}
        for i = 1, select("#", ...) do
            local v = select(i, ...)
            )lua" +
               vectors +
               R"lua(
            parts[#parts + 1] = tostring(v)
        end
        )lua" + log +
               "[#" + log + R"lua( + 1] = table.concat(parts, ":")
    end
    )lua" + more +
               R"lua(
    for _, name in ipairs({)lua" +
               handlers + R"lua(}) do
        M[name] = function(self, ...) note(name, ...) end
    end
    return M)lua";
    }
};

// The calls noted in the global table `log` since the last take, oldest first.
inline std::vector<std::string> takeEvents(engine::lua::State& state, const std::string& log) {
    const std::string joined = state
                                   .doString("local joined = table.concat(" + log +
                                             " or {}, \"|\")\n" + log + " = {}\nreturn joined")
                                   .at(0)
                                   .asString();
    std::vector<std::string> out;
    for (size_t start = 0; !joined.empty() && start <= joined.size();) {
        const size_t end = std::min(joined.find('|', start), joined.size());
        out.push_back(joined.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace city::test
