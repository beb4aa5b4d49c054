/*
 * Builds a message type's field list and the indexes over it by name and number. The list owns the
 * fields; the indexes only point at them.
 */
#include "luamods/protobuf_c/MessageType.h"

#include <atomic>

namespace city::luamods::pbc {

namespace {
// Atomic, so types built on different threads still get distinct ids.
std::atomic<uint32_t> nextId{1};
}

MessageType::MessageType(std::string name) : name_(std::move(name)), id_(nextId++) {}

Field* MessageType::add(std::unique_ptr<Field> field) {
    // Both checks run before anything changes, so a refused field leaves the type as it was and is
    // freed with the argument.
    if (names_.count(field->name) || byNumber(field->number)) return nullptr;
    field->index = static_cast<uint32_t>(fields_.size());
    Field* raw = field.get();
    fields_.push_back(std::move(field));
    names_.emplace(raw->name, raw);
    if (raw->number < kDenseLimit) {
        if (dense_.size() <= static_cast<size_t>(raw->number)) dense_.resize(raw->number + 1);
        dense_[raw->number] = raw;
    } else {
        sparse_.emplace(raw->number, raw);
    }
    return raw;
}

const Field* MessageType::byName(std::string_view name) const {
    auto found = findName(names_, name);
    return found ? *found : nullptr;
}

const Field* MessageType::sparseLookup(int32_t number) const {
    auto it = sparse_.find(number);
    return it == sparse_.end() ? nullptr : it->second;
}

}  // namespace city::luamods::pbc
