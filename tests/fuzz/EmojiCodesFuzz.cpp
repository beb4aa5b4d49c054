// Emoji codes: any bytes encoded with an emoji table and read back through
// the emoji parser end without a crash; nothing typed is lost, and text
// without brackets comes back unchanged when its codes are turned back into
// characters.

#include <string>

#include "FuzzInput.h"
#include "engine/gui/text/RichMarkup.h"
#include "ui/EmojiParser.h"

namespace {

// "[:hex]" back to the character it names, everything else as it is.
std::string decodeCodes(const std::string& text) {
    std::string out;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t open = text.find("[:", pos);
        const size_t close = open == std::string::npos ? open : text.find(']', open);
        if (close == std::string::npos) {
            out += text.substr(pos);
            break;
        }
        out += text.substr(pos, open - pos);
        out += city::EmojiParser::EmojiStrToUtf32(text.substr(open + 2, close - open - 2));
        pos = close + 1;
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using city::EmojiParser;
    fuzz::FuzzInput input(data, size);
    const bool wide = input.flag();
    const std::string text = input.text(4096);

    engine::gui::text::EmojiTable table{{0x1F600, "ui://emoji/1f600"}, {0x2764, "ui://emoji/2764"}};
    if (wide) table.emplace('a', "ui://emoji/61");
    const std::string encoded = EmojiParser::encode(text, table);
    fuzz::check(EmojiParser::encode(text, {}) == text, "text changed without a table");
    if (text.find('[') == std::string::npos)
        fuzz::check(decodeCodes(encoded) == text, "codes do not read back as the typed text");

    static EmojiParser parser = [] {
        EmojiParser p;
        for (const char* tag : {":1f600", ":2764"})
            p.setHandler(tag, [](engine::gui::text::UbbParser&, const std::string& name, bool end,
                                 const std::string& attr) {
                return EmojiParser::OnTag_Emoji(name, end, attr);
            });
        return p;
    }();
    const std::string shown = parser.parse(encoded);
    const auto content =
        engine::gui::text::RichMarkup::parse(shown, engine::gui::text::TextStyle{});
    // Every picture comes from a bracket tag: typed markup characters stay text.
    size_t brackets = 0;
    for (char c : encoded)
        brackets += c == '[';
    fuzz::check(content.images.size() <= brackets, "a picture without a tag");
    return 0;
}
