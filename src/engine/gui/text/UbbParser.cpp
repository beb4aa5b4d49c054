/*
 * Rewrites bracket tags as angle-bracket markup in a left-to-right scan. parse() keeps the text,
 * the read position and the current tag in members, so a handler called midway can fetch the tag
 * as written with literal() or move the scan forward with readContent(). Text outside tags is
 * escaped on its way out, but a handler's result is appended as it is, so handlers must escape
 * what they take from the input. Because that state lives in the object, one parser must not be
 * used by two threads at once.
 */
#include "engine/gui/text/UbbParser.h"

#include <cctype>

namespace engine::gui::text {
namespace {

// The value as a quoted attribute; none when it would be too long to read back.
std::optional<std::string> quoted(std::string_view value) {
    // The limit applies to the escaped form, which can be longer than the input: 200 ampersands
    // become 1000 bytes and are refused.
    std::string escaped = UbbParser::escape(value);
    if (escaped.size() > UbbParser::kMaxAttributeLength) return std::nullopt;
    return "'" + escaped + "'";
}

std::string simple(const char* html, bool end) {
    return end ? std::string("</") + html + ">" : std::string("<") + html + ">";
}

// "<font key='attr'>", or the tag as written when the value cannot be used.
std::string font(UbbParser& p, const char* key, bool end, const std::string& attr) {
    if (end) return "</font>";
    auto value = quoted(attr);
    return value ? std::string("<font ") + key + "=" + *value + ">" : p.literal();
}

}  // namespace

UbbParser& UbbParser::instance() {
    static UbbParser parser;
    return parser;
}

UbbParser::UbbParser() {
    installDefaults();
}

void UbbParser::installDefaults() {
    // The handlers capture only the pointer, which stays valid because string literals live as
    // long as the program.
    for (const char* tag : {"b", "i", "u"})
        handlers_[tag] = [tag](UbbParser&, const std::string&, bool end, const std::string&) {
            return simple(tag, end);
        };
    handlers_["color"] = [](UbbParser& p, const std::string&, bool end, const std::string& attr) {
        return font(p, "color", end, attr);
    };
    handlers_["size"] = [](UbbParser& p, const std::string&, bool end, const std::string& attr) {
        return font(p, "size", end, attr);
    };
    handlers_["img"] = [](UbbParser& p, const std::string& tag, bool end, const std::string&) {
        if (end) return std::string();
        const std::string shown = p.literal();
        // This moves the scan past the closing tag, so the closing branch above is not reached for
        // an image read here.
        auto url = p.readContent(tag);
        if (!url) return shown;
        // An image of no address shows nothing.
        if (url->empty()) return std::string();
        auto src = quoted(*url);
        // The content is already consumed, so the address and closing tag are put back by hand to
        // show the text as written.
        if (!src) return shown + escape(*url) + escape("[/" + tag + "]");
        return "<img src=" + *src + "/>";
    };
    handlers_["url"] = [](UbbParser& p, const std::string& tag, bool end, const std::string& attr) {
        if (end) return std::string("</a>");
        // With an address after '=' only the opening anchor is written and scanning goes on inside
        // the link, so tags in the label still work. The bare form uses its content as both
        // address and label, and tags in it stay text.
        if (!attr.empty()) {
            auto href = quoted(attr);
            return href ? "<a href=" + *href + ">" : p.literal();
        }
        const std::string shown = p.literal();
        auto url = p.readContent(tag);
        if (!url) return shown;
        auto href = quoted(*url);
        if (!href) return shown + escape(*url) + escape("[/" + tag + "]");
        return "<a href=" + *href + ">" + escape(*url) + "</a>";
    };
}

void UbbParser::setHandler(const std::string& tag, Handler handler) {
    // An empty std::function throws when called, so it is never stored; setting one removes the
    // tag instead.
    if (!handler) {
        handlers_.erase(tag);
        return;
    }
    handlers_[tag] = std::move(handler);
}

bool UbbParser::removeHandler(const std::string& tag) {
    return handlers_.erase(tag) > 0;
}

bool UbbParser::hasHandler(const std::string& tag) const {
    return handlers_.count(tag) > 0;
}

// Works byte by byte; UTF-8 sequences pass unchanged because their bytes are all 0x80 or above.
// Escaping twice changes the text again: "&lt;" becomes "&amp;lt;".
std::string UbbParser::escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

std::string UbbParser::literal() const {
    return escape(current_);
}

std::optional<std::string> UbbParser::readContent(const std::string& tag) {
    const std::string close = "[/" + tag + "]";
    // The search starts just after the opening tag, where parse() left pos_. The first exact match
    // wins, and brackets before it are plain content.
    const size_t at = text_.find(close, pos_);
    if (at == std::string_view::npos) return std::nullopt;
    std::string content(text_.substr(pos_, at - pos_));
    pos_ = at + close.size();
    return content;
}

std::string UbbParser::parse(std::string_view text) {
    // depth_ counts the parse() calls in progress on this object, so the ninth nested call returns
    // its text escaped, with no tag handled.
    if (depth_ >= kMaxNesting) return escape(text);
    ++depth_;
    // Handlers may parse again (nested use); the outer state comes back after.
    const std::string_view savedText = text_;
    const size_t savedPos = pos_;
    const std::string_view savedCurrent = current_;
    // Only a view is held, so the caller's text must stay alive and unchanged until parse()
    // returns, handlers included.
    text_ = text;
    pos_ = 0;
    std::string out;
    out.reserve(text.size());
    while (pos_ < text_.size()) {
        const size_t open = text_.find('[', pos_);
        if (open == std::string_view::npos) {
            out += escape(text_.substr(pos_));
            break;
        }
        out += escape(text_.substr(pos_, open - pos_));
        // Stopping at either bracket lets an inner '[' end the attempt: in "[a [b]" the first
        // bracket stays text and "[b]" is still found.
        const size_t close = text_.find_first_of("[]", open + 1);
        if (close == std::string_view::npos || text_[close] == '[' ||
            close - open - 1 > kMaxTagLength || close == open + 1) {
            // Not a tag: the bracket is text, and scanning goes on after it.
            out += escape(text_.substr(open, 1));
            pos_ = open + 1;
            continue;
        }
        std::string_view body = text_.substr(open + 1, close - open - 1);
        current_ = text_.substr(open, close - open + 1);
        // Must be set before the handler runs, because readContent() starts from it.
        pos_ = close + 1;
        const bool end = body.front() == '/';
        if (end) body.remove_prefix(1);
        // Only the first '=' splits: "url=a?b=c" gives "url" and "a?b=c". Without one, eq is npos
        // and the whole body is the name.
        const size_t eq = body.find('=');
        std::string name(body.substr(0, eq));
        const std::string attr =
            eq == std::string_view::npos ? "" : std::string(body.substr(eq + 1));
        // Names are matched in lower case, so a handler has to be registered in lower case to be
        // found. The attribute keeps its case.
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        auto found = handlers_.find(name);
        if (name.empty() || found == handlers_.end()) {
            out += escape(current_);
            continue;
        }
        // A copy: the handler may change the table.
        const Handler handler = found->second;
        out += handler(*this, name, end, attr);
    }
    text_ = savedText;
    pos_ = savedPos;
    current_ = savedCurrent;
    --depth_;
    return out;
}

}  // namespace engine::gui::text
