/*
 * Creates, finds and retires the types of one interpreter. Names map to pointers into a deque,
 * whose elements keep their address as more are appended. ensure returns a retired type as it is,
 * define revives it, and find hides it.
 */
#include "luamods/pb/TypeDatabase.h"

namespace city::luamods::pb {

std::string TypeDatabase::fullName(std::string_view name) {
    if (!name.empty() && name.front() == '.') return std::string(name);
    std::string full(".");
    full.append(name);
    return full;
}

Type* TypeDatabase::find(std::string_view name) const {
    auto it = byName_.find(name);
    if (it == byName_.end() || !it->second->live) return nullptr;
    return it->second;
}

Type* TypeDatabase::ensure(const std::string& full) {
    auto it = byName_.find(full);
    if (it != byName_.end()) return it->second;
    Type& type = typeStore_.emplace_back();
    type.name = full;
    auto dot = full.rfind('.');
    type.basename = dot == std::string::npos ? full : full.substr(dot + 1);
    byName_.emplace(full, &type);
    return &type;
}

Type* TypeDatabase::define(const std::string& full) {
    Type* type = ensure(full);
    type->live = true;
    return type;
}

Field* TypeDatabase::newField() {
    return &fieldStore_.emplace_back();
}

void TypeDatabase::removeType(Type& type) {
    type.clearContents();
    // The map entry and the object stay, so subtype pointers held by other types' fields remain
    // valid.
    type.live = false;
}

void TypeDatabase::clear(bool keepStorage) {
    for (auto& [name, type] : byName_)
        removeType(*type);
    byName_.clear();
    // The emptied types have no name entry now, but stay in the deque until a clear without
    // `keepStorage`.
    if (keepStorage) return;
    typeStore_.clear();
    fieldStore_.clear();
}

}  // namespace city::luamods::pb
