#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace Mina {

using Bytes = std::vector<std::uint8_t>;
// Bytes held by the firing that carries the event (a read's payloads in one block).
using ByteView = std::span<const std::uint8_t>;
using EventValue =
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Bytes, ByteView>;

// The argument array of one fired event, shared by every listener of that firing.
// Typed reads throw std::invalid_argument on a missing or mistyped argument, so a
// listener called with the wrong arguments fails like any other listener error.
// Up to four values are held in place: one event costs no allocation of its own.
class EventArgs {
public:
    static constexpr std::size_t kCapacity = 4;

    EventArgs() = default;
    EventArgs(std::initializer_list<EventValue> values);
    // Moves the values in (a payload is not copied).
    template <class... T>
    static EventArgs of(T&&... values) {
        static_assert(sizeof...(T) <= kCapacity, "too many event arguments");
        EventArgs args;
        ((args.values_[args.size_++] = EventValue(std::forward<T>(values))), ...);
        return args;
    }

    // Adds one value in place.
    template <class T>
    EventArgs& append(T&& value) {
        if (size_ == kCapacity) throw std::invalid_argument("too many event arguments");
        values_[size_++].template emplace<std::decay_t<T>>(std::forward<T>(value));
        return *this;
    }

    // Drops the values (the array keeps its room).
    void clear() {
        for (std::size_t i = 0; i < size_; ++i)
            values_[i].template emplace<std::monostate>();
        size_ = 0;
    }

    std::size_t size() const { return size_; }
    const EventValue& at(std::size_t index) const;
    bool boolean(std::size_t index) const;
    // Listeners read these once per message: the well-typed case is inline.
    std::int64_t integer(std::size_t index) const {
        const auto* value = index < size_ ? std::get_if<std::int64_t>(&values_[index]) : nullptr;
        return value ? *value : get<std::int64_t>(index, "an integer");
    }
    double number(std::size_t index) const;
    const std::string& text(std::size_t index) const;
    const Bytes& bytes(std::size_t index) const;
    // Owned bytes or a view: the payload of a server message is a view.
    ByteView byteView(std::size_t index) const {
        const auto* view = index < size_ ? std::get_if<ByteView>(&values_[index]) : nullptr;
        return view ? *view : ownedBytes(index);
    }

private:
    template <class T>
    const T& get(std::size_t index, const char* kind) const;
    ByteView ownedBytes(std::size_t index) const;

    std::array<EventValue, kCapacity> values_;
    std::size_t size_ = 0;
};

// A server message as its firing keeps it: event type, call id and a view of
// the payload, with nothing to destroy. Listeners see it as the arguments
// (event type, call id, payload view), made when it is delivered.
struct MessageArgs {
    std::int32_t eventType;
    std::int32_t netCall;
    const std::uint8_t* data;
    std::size_t size;

    EventArgs toArgs() const {
        EventArgs args;
        fill(args);
        return args;
    }
    // Writes them over `args`, so one array serves a whole drain.
    void fill(EventArgs& args) const {
        args.clear();
        args.append(std::int64_t{eventType})
            .append(std::int64_t{netCall})
            .append(ByteView(data, size));
    }
};

}  // namespace Mina
