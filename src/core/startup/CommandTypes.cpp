/*
 * Keeps a process-wide table from name to command type, with a mutex around each access; find
 * returns a copy, so the result stays valid after the lock is released.
 */
#include "core/startup/CommandTypes.h"

namespace city {
namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<std::string, CommandType> types;
};

Table& table() {
    static Table instance;
    return instance;
}

}  // namespace

void CommandTypes::add(CommandType type) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    // Copied first, because type is moved from in the next statement.
    std::string name = type.name;
    t.types[name] = std::move(type);
}

CommandType CommandTypes::find(std::string_view name) {
    Table& t = table();
    std::lock_guard lock(t.mutex);
    auto it = t.types.find(std::string(name));
    return it == t.types.end() ? CommandType{} : it->second;
}

}  // namespace city
