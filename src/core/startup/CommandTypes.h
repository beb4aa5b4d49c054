#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/startup/ICommand.h"

namespace city {

// Command classes by name. Commands of higher layers (the socket command of
// the network bridge) register here, so the start-up command can name them
// without depending on their folders.
class CommandTypes {
public:
    static void add(CommandType type);
    // An empty type when nothing is registered under `name`.
    static CommandType find(std::string_view name);
};

}  // namespace city
