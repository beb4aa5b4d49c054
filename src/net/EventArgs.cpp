/*
 * Fills the fixed-size argument array and reads it back with checks: at() tests the index, get()
 * the type, and the named reads build on both.
 */
#include "net/EventArgs.h"

#include <fmt/format.h>

#include <stdexcept>

namespace Mina {

EventArgs::EventArgs(std::initializer_list<EventValue> values) {
    if (values.size() > kCapacity) throw std::invalid_argument("too many event arguments");
    for (const EventValue& v : values)
        values_[size_++] = v;
}

// Indexes start at 0 but the message counts from 1: at(1) on an array of one value reports
// "argument 2 missing: 1 given".
const EventValue& EventArgs::at(std::size_t index) const {
    if (index >= size_)
        throw std::invalid_argument(fmt::format("argument {} missing: {} given", index + 1, size_));
    return values_[index];
}

template <class T>
const T& EventArgs::get(std::size_t index, const char* kind) const {
    const T* value = std::get_if<T>(&at(index));
    if (!value) throw std::invalid_argument(fmt::format("argument {} is not {}", index + 1, kind));
    return *value;
}

// Used by the inline reads in the header.
template const std::int64_t& EventArgs::get<std::int64_t>(std::size_t, const char*) const;

bool EventArgs::boolean(std::size_t index) const {
    return get<bool>(index, "a boolean");
}

// An integer is accepted too, so 3 reads as 3.0; integer() does not convert a double in return.
double EventArgs::number(std::size_t index) const {
    if (const auto* i = std::get_if<std::int64_t>(&at(index))) return static_cast<double>(*i);
    return get<double>(index, "a number");
}

const std::string& EventArgs::text(std::size_t index) const {
    return get<std::string>(index, "a string");
}

const Bytes& EventArgs::bytes(std::size_t index) const {
    return get<Bytes>(index, "a byte array");
}

// The view points into the Bytes held by this array, so it is valid only until that value is
// cleared or replaced.
ByteView EventArgs::ownedBytes(std::size_t index) const {
    return get<Bytes>(index, "a byte array");
}

}  // namespace Mina
