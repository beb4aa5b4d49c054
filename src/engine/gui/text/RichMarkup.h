#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/gui/text/TextLayout.h"

namespace engine::gui::text {

// Code point -> URL of the picture shown in its place.
using EmojiTable = std::unordered_map<char32_t, std::string>;

struct RichImage {
    std::string url;
    glm::vec2 size{0.0f};
    bool sized = false;  // false: the field picks the size
};

struct RichContent {
    std::vector<TextRun> runs;  // boxes index `images`
    std::vector<RichImage> images;
    std::vector<std::string> links;  // TextStyle::link indexes these
};

// Reads the markup of rich text fields: <b> <i> <u>, <font color='#rrggbb'
// size='n'>, <a href='...'>, <img src='...' width='n' height='n'/>, <br/>,
// and the entities &lt; &gt; &amp; &quot; &apos; &#n; &#xh;. Tags nested
// deeper than kMaxDepth are dropped (their text keeps the style at the
// limit), and so are closing tags that close nothing; unknown or cut tags
// stay as text. Code points in the emoji table become pictures.
class RichMarkup {
public:
    static constexpr int kMaxDepth = 32;
    static constexpr float kMaxImageSide = 2048.0f;

    static RichContent parse(std::string_view markup, const TextStyle& base,
                             const EmojiTable* emoji = nullptr);
    // Plain text (no markup), with the emoji table applied.
    static RichContent plain(std::string_view text, const TextStyle& base,
                             const EmojiTable* emoji = nullptr);
    // "#rgb", "#rrggbb" or "#rrggbbaa"; false when it is none of them.
    static bool parseColor(std::string_view text, glm::vec4& out);
};

}  // namespace engine::gui::text
