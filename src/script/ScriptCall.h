#pragma once

#include <optional>
#include <string>

#include "core/startup/AppFacade.h"
#include "core/startup/ManagerName.h"
#include "core/startup/Services.h"
#include "script/LuaManager.h"

namespace city {

// Calls into scripts by module and function name (Util.CallMethod to scripts).
class ScriptCall {
public:
    // module.func(args...) through the script host; none without a host or
    // without such a function.
    template <class... Args>
    static std::optional<LuaManager::Values> CallMethod(const std::string& module,
                                                        const std::string& func,
                                                        const Args&... args) {
        LuaManager* host = Services::get<LuaManager>();
        if (!host) return std::nullopt;
        return host->CallFunction(module + "." + func, args...);
    }
};

}  // namespace city
