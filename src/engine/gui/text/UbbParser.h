#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace engine::gui::text {

// Turns bracket markup ("[b]bold[/b]", "[color=#ff0000]red[/color]",
// "[img]ui://pkg/item[/img]", "[url=...]link[/url]", "[size=20]...") into
// the rich text markup rich text fields show. Each tag name has a handler
// that returns the replacement; the table can be extended and changed.
// Tags without a handler, and brackets that make no tag, stay as text.
// One pass over the text, no recursion.
class UbbParser {
public:
    // (parser, tag name, closing tag, text after '=') -> rich text markup.
    using Handler =
        std::function<std::string(UbbParser&, const std::string&, bool, const std::string&)>;
    static constexpr size_t kMaxTagLength = 256;
    // Escaped attribute values past this are not made into markup: the tag
    // shows as written (the rich reader takes tags of up to 1024 bytes).
    static constexpr size_t kMaxAttributeLength = 768;
    // Handlers that parse again may go this deep; deeper text stays as it is.
    static constexpr int kMaxNesting = 8;

    UbbParser();
    virtual ~UbbParser() = default;
    // The table rich text fields read their text with.
    static UbbParser& instance();

    void setHandler(const std::string& tag, Handler handler);
    bool removeHandler(const std::string& tag);
    bool hasHandler(const std::string& tag) const;

    std::string parse(std::string_view text);

    // For handlers: the text up to the closing tag of `tag`, which is consumed
    // with it; none (nothing consumed) when it is not closed.
    std::optional<std::string> readContent(const std::string& tag);
    // For handlers: the tag being handled as it was written, escaped as text.
    std::string literal() const;

    // Text made safe for rich text markup (& < > and quotes as entities).
    static std::string escape(std::string_view text);

private:
    void installDefaults();

    std::unordered_map<std::string, Handler> handlers_;
    std::string_view text_;
    size_t pos_ = 0;
    std::string_view current_;
    int depth_ = 0;
};

}  // namespace engine::gui::text
