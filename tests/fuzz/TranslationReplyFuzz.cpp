// Any bytes as a translation server's reply: reading the first segment ends
// without a crash, and gives text only when the reply holds that segment.

#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzInput.h"
#include "translation/GoogleTranslationHelper.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    const std::string text = city::GoogleTranslationHelper::firstSegment(reply);
    fuzz::check(text.size() <= size, "a translation longer than its reply");
    if (!text.empty()) fuzz::check(reply.find('[') != std::string_view::npos, "text from no list");
    return 0;
}
