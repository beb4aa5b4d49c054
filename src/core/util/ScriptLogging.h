#pragma once

#include <string>

namespace city {

// Script lines into the runtime's log, at its three levels.
class ScriptLogging {
public:
    static void Log(const std::string& str);
    static void LogWarning(const std::string& str);
    static void LogError(const std::string& str);
};

}  // namespace city
