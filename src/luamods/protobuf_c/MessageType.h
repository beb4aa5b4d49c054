#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "luamods/protobuf_c/Field.h"
#include "luamods/protobuf_c/NameMap.h"

namespace city::luamods::pbc {

class MessageType {
public:
    explicit MessageType(std::string name);

    const std::string& name() const { return name_; }
    // Unique for the life of the process, never reused: keys per-type caches
    // that may outlive the type.
    uint32_t id() const { return id_; }
    const std::vector<std::unique_ptr<Field>>& fields() const { return fields_; }

    // Returns nullptr (and keeps the old field) when the name or number is taken.
    Field* add(std::unique_ptr<Field> field);

    const Field* byName(std::string_view name) const;
    const Field* byNumber(int32_t number) const {
        if (number >= 0 && static_cast<size_t>(number) < dense_.size()) return dense_[number];
        return sparseLookup(number);
    }

private:
    const Field* sparseLookup(int32_t number) const;

    // Small field numbers index a table directly; the table stays small so a
    // hostile schema with huge numbers cannot make it large.
    static constexpr int32_t kDenseLimit = 256;

    std::string name_;
    uint32_t id_;
    std::vector<std::unique_ptr<Field>> fields_;
    NameMap<const Field*> names_;
    std::vector<const Field*> dense_;
    std::unordered_map<int32_t, const Field*> sparse_;
};

}  // namespace city::luamods::pbc
