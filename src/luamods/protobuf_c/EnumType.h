/*
 * Maps an enum's value names to ids and back. Two names may share an id, but a name has just one.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "luamods/protobuf_c/NameMap.h"

namespace city::luamods::pbc {

class EnumType {
public:
    explicit EnumType(std::string name) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void add(const std::string& valueName, int32_t id);

    // Returns a pointer so that a value with id 0 differs from an unknown name, which gives
    // nullptr.
    const int32_t* idOf(std::string_view valueName) const { return findName(ids_, valueName); }
    // The first name declared for an id, or nullptr.
    const std::string* nameOf(int32_t id) const;
    bool empty() const { return order_.empty(); }
    // Declaration order decides, not the smallest id; an empty enum gives 0.
    int32_t firstId() const { return order_.empty() ? 0 : order_.front(); }

private:
    std::string name_;
    NameMap<int32_t> ids_;
    std::unordered_map<int32_t, std::string> names_;
    std::vector<int32_t> order_;
};

}  // namespace city::luamods::pbc
