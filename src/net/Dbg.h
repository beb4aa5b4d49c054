#pragma once

#include <string>
#include <string_view>

namespace Mina {

enum class DEBUGLEVEL { DEBUG = 0, INFO = 1, WARNING = 2, ERROR = 3, NOLOG = 4 };

// The network client's logging: each text gets a local-time stamp and goes to
// the engine log when `debugLevel` lets its level through.
class Dbg {
public:
    static inline DEBUGLEVEL debugLevel = DEBUGLEVEL::DEBUG;

    static void DEBUG_MSG(std::string_view s);
    static void INFO_MSG(std::string_view s);
    static void WARNING_MSG(std::string_view s);
    static void ERROR_MSG(std::string_view s);
    static void profileStart(std::string_view name) {}
    static void profileEnd(std::string_view name) {}

    // "[yyyy-MM-dd HH:mm:ss fff] " for the current local time.
    static std::string timePrefix();
};

}  // namespace Mina
