#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/text/RichMarkup.h"
#include "engine/gui/text/UbbParser.h"

namespace engine::gui {
class TextInput;
}

namespace city {

// Emoji in chat text: "[:1f600]" (lower-case hexadecimal code point) becomes
// a picture of the item of that name in the UI package "emoji". Builds the
// emoji tables rich text and input fields show pictures from, and turns what
// the player typed back into those codes before it is sent.
class EmojiParser : public engine::gui::text::UbbParser {
public:
    static constexpr const char* kPackage = "emoji";
    // The code points that get a display handler when the package has them.
    static constexpr char32_t kFirstTagged = 0x1F170;
    static constexpr char32_t kTaggedCount = 1366;  // up to U+1F6C5

    // Reads the "emoji" package as loaded now.
    EmojiParser();
    // Made on first use.
    static EmojiParser& inst();

    const std::vector<char32_t>& tags() const { return tags_; }
    const engine::gui::text::EmojiTable& emojies() const { return emojies_; }

    // Adds the package's items in [startNum, endNum] the table does not have yet.
    const engine::gui::text::EmojiTable& AddEmojiStr(uint32_t startNum, uint32_t endNum);
    // The character the hexadecimal text names, UTF-8; empty when it names none.
    static std::string EmojiStrToUtf32(std::string_view name);
    // The input's text with the emoji of its table as codes.
    static std::string EncodeToEmojUbb(const engine::gui::TextInput& input);
    // Code points of the table become codes; everything else, invalid bytes
    // too, is copied unchanged.
    static std::string encode(std::string_view text, const engine::gui::text::EmojiTable& table);
    // The picture tag for ":" + code; the code is read in lower case.
    static std::string OnTag_Emoji(const std::string& tagName, bool end, const std::string& attr);

    static std::string hex(char32_t codePoint);
    static std::string itemUrl(std::string_view name);

private:
    std::vector<char32_t> tags_;
    engine::gui::text::EmojiTable emojies_;
};

}  // namespace city
