/*
 * Builds messages and turns them into readable text. toString puts name, body and type on their
 * own lines, and describe finds the body's text by trying a fixed list of held types before
 * falling back to the type's name. An absent body and an absent type both read "null".
 */
#include "core/startup/Message.h"

#include <cxxabi.h>

#include <fmt/format.h>
#include <cstdint>
#include <memory>

namespace city {
namespace {

std::string demangled(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle returns a malloc buffer, so it has to be released with std::free.
    std::unique_ptr<char, void (*)(void*)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

template <class T>
bool append(const std::any& body, std::string& out) {
    // any_cast matches the exact held type: an int 5 gives "5", but an unsigned 5 matches no
    // attempt in describe and yields its type name.
    const T* value = std::any_cast<T>(&body);
    if (!value) return false;
    if constexpr (std::is_same_v<T, bool>) {
        out = *value ? "True" : "False";
    } else if constexpr (std::is_same_v<T, std::string>) {
        out = *value;
    } else if constexpr (std::is_same_v<T, const char*>) {
        out = *value ? *value : "null";
    } else {
        out = fmt::format("{}", *value);
    }
    return true;
}

}  // namespace

Message::Message(std::string name, std::any body, std::optional<std::string> type)
    : name_(std::move(name)), body_(std::move(body)), type_(std::move(type)) {}

std::string Message::describe(const std::any& body) {
    if (!body.has_value()) return "null";
    std::string out;
    if (append<std::string>(body, out) || append<const char*>(body, out) ||
        append<bool>(body, out) || append<int>(body, out) || append<long>(body, out) ||
        append<long long>(body, out) || append<float>(body, out) || append<double>(body, out)) {
        return out;
    }
    return demangled(body.type());
}

std::string Message::toString() const {
    return "Notification Name: " + name_ + "\nBody:" + describe(body_) +
           "\nType:" + type_.value_or("null");
}

}  // namespace city
