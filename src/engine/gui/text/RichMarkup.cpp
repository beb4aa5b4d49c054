/*
 * Turns marked-up or plain text into styled runs, plus the pictures and links they refer to by
 * index. A Reader scans for '<' and '&' and offers what follows to tag() or entity(); whatever
 * they refuse is shown literally. Text gathers in pending_ under the current style_ and flush()
 * closes it into a run, so flush() has to come before a style change or a picture. Opening a tag
 * saves the style in open_, and closing it restores that style.
 */
#include "engine/gui/text/RichMarkup.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>

#include "engine/gui/text/Utf8.h"
#include "engine/io/HexDigit.h"

namespace engine::gui::text {
namespace {

constexpr size_t kMaxTagLength = 1024;

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// Succeeds only if the whole text is a number, so "12px" and "" give nothing. The self-comparison
// rejects NaN, which from_chars accepts; infinity passes, and the callers clamp it.
std::optional<float> number(std::string_view text) {
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || !(value == value)) return {};
    return value;
}

// name -> value of a tag's attributes; quotes ' or ", or a bare word.
std::unordered_map<std::string, std::string> attributes(std::string_view body) {
    std::unordered_map<std::string, std::string> out;
    size_t i = 0;
    const auto space = [&] {
        while (i < body.size() && std::isspace(static_cast<unsigned char>(body[i])))
            ++i;
    };
    while (i < body.size()) {
        space();
        const size_t nameStart = i;
        while (i < body.size() && body[i] != '=' && body[i] != '/' &&
               !std::isspace(static_cast<unsigned char>(body[i])))
            ++i;
        std::string name = lower(body.substr(nameStart, i - nameStart));
        space();
        // A name without '=' is dropped. A '/' stops the name scan without being consumed, so it
        // must be stepped over here or the loop would never advance.
        if (i >= body.size() || body[i] != '=') {
            if (name.empty()) ++i;  // a stray '/' or '='
            continue;
        }
        ++i;
        space();
        std::string value;
        if (i < body.size() && (body[i] == '\'' || body[i] == '"')) {
            const char quote = body[i++];
            const size_t end = body.find(quote, i);
            // An unclosed quote takes the rest of the body as its value.
            const size_t stop = end == std::string_view::npos ? body.size() : end;
            value = body.substr(i, stop - i);
            i = stop == body.size() ? stop : stop + 1;
        } else {
            // A bare value ends at a space or '/', so src=a/b yields "a"; values with slashes need
            // quotes.
            const size_t start = i;
            while (i < body.size() && !std::isspace(static_cast<unsigned char>(body[i])) &&
                   body[i] != '/')
                ++i;
            value = body.substr(start, i - start);
        }
        if (!name.empty()) out[name] = value;
    }
    return out;
}

// Serves one text only, because markup() and plain() move out_ away. The emoji table is kept as a
// pointer, so it has to outlive the reader; null means no replacement.
class Reader {
public:
    Reader(const TextStyle& base, const EmojiTable* emoji) : emoji_(emoji), style_(base) {}

    RichContent markup(std::string_view text);
    RichContent plain(std::string_view text) {
        addText(text);
        flush();
        return std::move(out_);
    }

private:
    void flush() {
        if (pending_.empty()) return;
        out_.runs.push_back({pending_, style_});
        pending_.clear();
    }
    void addText(std::string_view text);
    // The text so far is flushed first so that the picture keeps its place. Its run carries the
    // current style, so a picture inside a link stays part of that link.
    void image(std::string url, glm::vec2 size, bool sized) {
        flush();
        out_.images.push_back({std::move(url), size, sized});
        TextRun run;
        run.style = style_;
        run.box = static_cast<int>(out_.images.size()) - 1;
        out_.runs.push_back(std::move(run));
    }
    // Decodes the entity at `at` ('&'); false (nothing consumed) when there is none.
    bool entity(std::string_view text, size_t& at);
    bool tag(std::string_view body);

    RichContent out_;
    const EmojiTable* emoji_;
    TextStyle style_;
    std::string pending_;
    std::vector<std::pair<std::string, TextStyle>> open_;
    std::unordered_map<std::string, int> dropped_;  // tags opened past the depth limit
};

// Without a table the bytes are copied undecoded. Otherwise a listed code point becomes an unsized
// picture, and the rest, malformed sequences included, is copied from the source bytes.
void Reader::addText(std::string_view text) {
    if (!emoji_ || emoji_->empty()) {
        pending_.append(text);
        return;
    }
    for (const CodeUnit& unit : Utf8::decode(text)) {
        if (unit.valid) {
            auto found = emoji_->find(unit.codePoint);
            if (found != emoji_->end()) {
                image(found->second, glm::vec2(0.0f), false);
                continue;
            }
        }
        pending_.append(text.substr(unit.offset, unit.length));
    }
}

bool Reader::entity(std::string_view text, size_t& at) {
    const size_t semi = text.find(';', at);
    // The ';' must come within 10 bytes of the '&'. The highest code point written without leading
    // zeros, &#x10FFFF; or &#1114111;, has it at 9.
    if (semi == std::string_view::npos || semi - at > 10) return false;
    const std::string name = lower(text.substr(at + 1, semi - at - 1));
    std::string decoded;
    if (name == "lt") {
        decoded = "<";
    } else if (name == "gt") {
        decoded = ">";
    } else if (name == "amp") {
        decoded = "&";
    } else if (name == "quot") {
        decoded = "\"";
    } else if (name == "apos") {
        decoded = "'";
    } else if (name == "nbsp") {
        decoded = "\xC2\xA0";
    } else if (name.size() > 1 && name[0] == '#') {
        const bool hex = name[1] == 'x';
        const std::string_view digits = std::string_view(name).substr(hex ? 2 : 1);
        uint32_t cp = 0;
        const auto [end, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), cp, hex ? 16 : 10);
        // A partly read number, zero, a value past the Unicode range and a surrogate are refused.
        // For example "#x41" leaves the digits "41", read in base 16 as 65, the letter A.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() ||
            cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        decoded = Utf8::encode(cp);
    } else {
        return false;
    }
    // Goes through addText so that a numeric entity can also become a picture. The result is not
    // scanned again, so an escaped '<' does not open a tag.
    addText(decoded);
    at = semi + 1;
    return true;
}

bool Reader::tag(std::string_view body) {
    const bool end = !body.empty() && body.front() == '/';
    if (end) body.remove_prefix(1);
    const bool selfClosing = !body.empty() && body.back() == '/';
    if (selfClosing) body.remove_suffix(1);
    size_t nameEnd = 0;
    while (nameEnd < body.size() && std::isalpha(static_cast<unsigned char>(body[nameEnd])))
        ++nameEnd;
    const std::string name = lower(body.substr(0, nameEnd));
    const std::string_view rest = body.substr(nameEnd);
    if (!rest.empty() && !std::isspace(static_cast<unsigned char>(rest.front()))) return false;
    if (end) {
        if (!rest.empty() && rest.find_first_not_of(" \t\r\n") != std::string_view::npos)
            return false;
        // Tags dropped past the depth limit are the innermost ones, so they close first.
        if (auto deep = dropped_.find(name); deep != dropped_.end() && deep->second > 0) {
            --deep->second;
            return true;
        }
        // Closes the innermost match together with everything opened inside it. After b, i and
        // "/b" the style is the one from before b, and a later "/i" is a stray.
        for (size_t k = open_.size(); k-- > 0;)
            if (open_[k].first == name) {
                flush();
                style_ = open_[k].second;
                open_.resize(k);
                return true;
            }
        // A stray closing tag of a known kind closes nothing and shows nothing.
        return name == "b" || name == "i" || name == "u" || name == "font" || name == "a";
    }
    if (name == "br") {
        pending_ += '\n';
        return true;
    }
    if (name == "img") {
        auto attrs = attributes(rest);
        if (attrs["src"].empty()) return false;
        const auto side = [&](const char* key) {
            auto value = number(attrs[key]);
            return value ? std::clamp(*value, 0.0f, RichMarkup::kMaxImageSide) : 0.0f;
        };
        glm::vec2 size(side("width"), side("height"));
        // One given side is used for both, so width 32 alone gives 32 by 32. With neither, the
        // size stays zero and the picture is marked unsized.
        if (size.x <= 0.0f) size.x = size.y;
        if (size.y <= 0.0f) size.y = size.x;
        image(attrs["src"], size, size.x > 0.0f);
        return true;
    }
    if (name != "b" && name != "i" && name != "u" && name != "font" && name != "a") return false;
    if (selfClosing) return true;
    // Checked before flush() because a dropped tag leaves the style alone. Counting it by name
    // lets its closing tag be matched to it and not to an outer tag of the same name.
    if (static_cast<int>(open_.size()) >= RichMarkup::kMaxDepth) {
        ++dropped_[name];
        return true;
    }
    flush();
    open_.emplace_back(name, style_);
    if (name == "b") style_.bold = true;
    if (name == "i") style_.italic = true;
    if (name == "u") style_.underline = true;
    if (name == "font") {
        auto attrs = attributes(rest);
        RichMarkup::parseColor(attrs["color"], style_.color);
        if (auto size = number(attrs["size"]))
            style_.size = std::clamp(*size, TextStyle::kMinSize, TextStyle::kMaxSize);
    }
    if (name == "a") {
        auto attrs = attributes(rest);
        // A missing href still adds an empty entry, so the index stored in the style is valid.
        out_.links.push_back(attrs["href"]);
        style_.link = static_cast<int>(out_.links.size()) - 1;
        style_.underline = true;
    }
    return true;
}

RichContent Reader::markup(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        const size_t next = text.find_first_of("<&", i);
        if (next == std::string_view::npos) {
            addText(text.substr(i));
            break;
        }
        addText(text.substr(i, next - i));
        i = next;
        if (text[i] == '&') {
            if (!entity(text, i)) addText(text.substr(i++, 1));
            continue;
        }
        // A second '<' before any '>' means the first was plain text, so "a < b" followed by a
        // real tag keeps its '<'. A '>' inside a quoted value also ends the tag.
        const size_t close = text.find_first_of("<>", i + 1);
        if (close == std::string_view::npos || text[close] == '<' || close - i > kMaxTagLength ||
            !tag(text.substr(i + 1, close - i - 1))) {
            // Not markup: the '<' is shown, and what follows is read again.
            addText(text.substr(i++, 1));
            continue;
        }
        i = close + 1;
    }
    flush();
    return std::move(out_);
}

using engine::io::hexDigit;

}  // namespace

RichContent RichMarkup::parse(std::string_view markup, const TextStyle& base,
                              const EmojiTable* emoji) {
    return Reader(base, emoji).markup(markup);
}

RichContent RichMarkup::plain(std::string_view text, const TextStyle& base,
                              const EmojiTable* emoji) {
    return Reader(base, emoji).plain(text);
}

// The result is written only once the whole text has been read, so `out` is untouched on failure.
bool RichMarkup::parseColor(std::string_view text, glm::vec4& out) {
    if (text.empty() || text.front() != '#') return false;
    text.remove_prefix(1);
    if (text.size() != 3 && text.size() != 6 && text.size() != 8) return false;
    int digits[8];
    for (size_t i = 0; i < text.size(); ++i)
        if ((digits[i] = hexDigit(text[i])) < 0) return false;
    glm::vec4 c(1.0f);
    if (text.size() == 3) {
        // Multiplying by 17 repeats the digit: 8 becomes 136, which is 0x88, and f becomes 255.
        for (int i = 0; i < 3; ++i)
            c[i] = digits[i] * 17 / 255.0f;
    } else {
        for (size_t i = 0; i < text.size() / 2; ++i)
            c[static_cast<int>(i)] = (digits[2 * i] * 16 + digits[2 * i + 1]) / 255.0f;
    }
    out = c;
    return true;
}

}  // namespace engine::gui::text
