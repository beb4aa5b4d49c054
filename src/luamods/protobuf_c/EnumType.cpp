/*
 * Keeps the first declaration: a repeated name is ignored, and with A = 1, B = 1 the id 1 yields
 * "A".
 */
#include "luamods/protobuf_c/EnumType.h"

namespace city::luamods::pbc {

void EnumType::add(const std::string& valueName, int32_t id) {
    if (!ids_.emplace(valueName, id).second) return;
    names_.emplace(id, valueName);
    order_.push_back(id);
}

const std::string* EnumType::nameOf(int32_t id) const {
    auto it = names_.find(id);
    return it == names_.end() ? nullptr : &it->second;
}

}  // namespace city::luamods::pbc
