#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>
#include <vector>

namespace Mina {

using Bytes = std::vector<std::uint8_t>;
using EventValue = std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes>;

// The argument array of one fired event, shared by every listener of that firing.
// Typed reads throw std::invalid_argument on a missing or mistyped argument, so a
// listener called with the wrong arguments fails like any other listener error.
class EventArgs {
public:
    EventArgs() = default;
    EventArgs(std::initializer_list<EventValue> values) : values_(values) {}
    explicit EventArgs(std::vector<EventValue> values) : values_(std::move(values)) {}

    std::size_t size() const { return values_.size(); }
    const EventValue& at(std::size_t index) const;
    bool boolean(std::size_t index) const;
    std::int64_t integer(std::size_t index) const;
    double number(std::size_t index) const;
    const std::string& text(std::size_t index) const;
    const Bytes& bytes(std::size_t index) const;
    // Moves a byte argument out; for the only holder of the arguments.
    Bytes takeBytes(std::size_t index);

private:
    template <class T>
    const T& get(std::size_t index, const char* kind) const;

    std::vector<EventValue> values_;
};

}  // namespace Mina
