// Rich text markup: any bytes read through the bracket parser and the rich
// markup reader, then laid out, end without a crash; escaped text reads back
// as it was, and no more text is shown than was given.

#include <string>

#include "FuzzInput.h"
#include "engine/gui/text/RichMarkup.h"
#include "engine/gui/text/TextLayout.h"
#include "engine/gui/text/UbbParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace engine::gui::text;
    fuzz::FuzzInput input(data, size);
    const float width = static_cast<float>(input.byte());
    const bool emoji = input.flag();
    const std::string text = input.text(4096);

    const EmojiTable table{{0x1F600, "ui://emoji/1f600"}, {'x', "ui://emoji/x"}};
    const RichContent content =
        RichMarkup::parse(UbbParser::instance().parse(text), TextStyle{}, emoji ? &table : nullptr);
    size_t shown = 0;
    for (const TextRun& run : content.runs) {
        shown += run.text.size();
        fuzz::check(run.box < static_cast<int>(content.images.size()), "a box names no image");
        fuzz::check(run.style.link < static_cast<int>(content.links.size()), "a link is missing");
    }
    fuzz::check(shown <= text.size(), "more text is shown than was given");

    const RichContent escaped = RichMarkup::parse(UbbParser::escape(text), TextStyle{});
    std::string back;
    for (const TextRun& run : escaped.runs)
        back += run.text;
    fuzz::check(back == text, "escaped text does not read back unchanged");

    const TextLayout layout =
        TextLayout::make(content.runs, LayoutOptions{.width = width, .wrap = input.flag()});
    fuzz::check(!layout.carets.empty() && !layout.lines.empty(), "a layout without lines");
    for (const PlacedGlyph& g : layout.glyphs)
        fuzz::check(g.run >= 0 && g.run < static_cast<int>(content.runs.size()) &&
                        g.byte < content.runs[g.run].text.size(),
                    "a glyph points outside its text");
    return 0;
}
