#pragma once

#include <any>
#include <optional>
#include <string>

namespace city {

// What commands and views receive: a name, an optional body of any kind and
// an optional type text.
class Message {
public:
    explicit Message(std::string name, std::any body = {},
                     std::optional<std::string> type = std::nullopt);

    const std::string& name() const { return name_; }
    const std::any& body() const { return body_; }
    void setBody(std::any body) { body_ = std::move(body); }
    const std::optional<std::string>& type() const { return type_; }
    void setType(std::optional<std::string> type) { type_ = std::move(type); }

    // "Notification Name: <name>\nBody:<body or null>\nType:<type or null>"
    std::string toString() const;

    // The text of a body: strings as they are, numbers and flags as text,
    // "null" for no body, the type's name for anything else.
    static std::string describe(const std::any& body);

private:
    std::string name_;
    std::any body_;
    std::optional<std::string> type_;
};

}  // namespace city
