/*
 * Translates between emoji characters, their hexadecimal codes and pictures in the UI package. The
 * constructor registers a tag handler per known picture, which turns a code into an image tag for
 * display. AddEmojiStr fills the table that maps code points to picture addresses, and encode uses
 * such a table for the opposite way, from typed characters to codes. All of them rely on hex() and
 * the item names using the same spelling.
 */
#include "ui/EmojiParser.h"

#include <cctype>
#include <charconv>
#include <optional>

#include "engine/gui/Package.h"
#include "engine/gui/Packages.h"
#include "engine/gui/TextInput.h"
#include "engine/gui/text/Utf8.h"

namespace city {
namespace {

using engine::gui::text::EmojiTable;
using engine::gui::text::Utf8;

constexpr char32_t kLastCodePoint = 0x10FFFF;

// The code point an item name writes: lower-case hexadecimal without leading zeros.
std::optional<char32_t> codePointOf(std::string_view name) {
    // Six digits are enough for 10ffff. Refusing leading zeros and capitals leaves one spelling
    // per code point, the one hex() writes: "1f600" is accepted, "01f600" and "1F600" are not.
    if (name.empty() || name.size() > 6 || name.front() == '0') return std::nullopt;
    for (char c : name)
        if (!std::isxdigit(static_cast<unsigned char>(c)) ||
            std::isupper(static_cast<unsigned char>(c)))
            return std::nullopt;
    uint32_t value = 0;
    std::from_chars(name.data(), name.data() + name.size(), value, 16);
    if (value > kLastCodePoint) return std::nullopt;
    return static_cast<char32_t>(value);
}

engine::gui::Package* emojiPackage() {
    return engine::gui::Packages::instance().find(EmojiParser::kPackage);
}

}  // namespace

// Without the package no handler is registered, and loading it later does not add any to this
// parser.
EmojiParser::EmojiParser() {
    engine::gui::Package* package = emojiPackage();
    if (!package) return;
    for (char32_t c = kFirstTagged; c < kFirstTagged + kTaggedCount; ++c)
        if (package->item(hex(c))) tags_.push_back(c);
    for (char32_t c : tags_)
        setHandler(":" + hex(c),
                   [](UbbParser&, const std::string& tag, bool end, const std::string& attr) {
                       return OnTag_Emoji(tag, end, attr);
                   });
}

EmojiParser& EmojiParser::inst() {
    static EmojiParser parser;
    return parser;
}

// Eight characters hold any 32-bit value in hexadecimal. to_chars writes no terminator, so the
// string is cut at end.ptr.
std::string EmojiParser::hex(char32_t codePoint) {
    char buffer[8];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint32_t>(codePoint), 16);
    return std::string(buffer, end.ptr);
}

std::string EmojiParser::itemUrl(std::string_view name) {
    return "ui://" + std::string(kPackage) + "/" + std::string(name);
}

std::string EmojiParser::OnTag_Emoji(const std::string& tagName, bool, const std::string&) {
    std::string name = tagName.empty() ? std::string() : tagName.substr(1);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "<img src='" + escape(itemUrl(name)) + "'/>";
}

const EmojiTable& EmojiParser::AddEmojiStr(uint32_t startNum, uint32_t endNum) {
    engine::gui::Package* package = emojiPackage();
    if (!package) return emojies_;
    // Walks the package's items, not the range: a range is as wide as the caller says.
    for (const std::string& id : package->itemIds()) {
        const auto code = codePointOf(id);
        if (!code || *code < startNum || *code > endNum) continue;
        // Entries already present keep their address. The returned reference is to the shared
        // member, so it also shows what later calls add.
        emojies_.try_emplace(*code, itemUrl(id));
    }
    return emojies_;
}

std::string EmojiParser::EmojiStrToUtf32(std::string_view name) {
    uint32_t value = 0;
    const auto [ptr, ec] = std::from_chars(name.data(), name.data() + name.size(), value, 16);
    // The whole text must be digits: "1f600x" stops early and gives an empty result, as do empty
    // or overflowing input.
    if (ec != std::errc() || ptr != name.data() + name.size()) return {};
    // Surrogates are not characters and have no valid UTF-8 form.
    if (value > kLastCodePoint || (value >= 0xD800 && value <= 0xDFFF)) return {};
    return Utf8::encode(static_cast<char32_t>(value));
}

// With U+1F600 in the table, "hi" followed by that character becomes "hi[:1f600]". Other units are
// copied by offset and length from the source, not encoded again, which keeps invalid bytes as
// they were.
std::string EmojiParser::encode(std::string_view text, const EmojiTable& table) {
    std::string out;
    out.reserve(text.size());
    for (const auto& unit : Utf8::decode(text)) {
        if (unit.valid && table.count(unit.codePoint)) {
            out += "[:" + hex(unit.codePoint) + "]";
            continue;
        }
        out.append(text.substr(unit.offset, unit.length));
    }
    return out;
}

std::string EmojiParser::EncodeToEmojUbb(const engine::gui::TextInput& input) {
    // Without a table there is nothing to encode: the text goes as typed.
    return encode(input.text(), input.emoji());
}

}  // namespace city
