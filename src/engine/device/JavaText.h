#pragma once

#include <string>
#include <string_view>

namespace engine::device {

// Texts between the runtime (UTF-8) and Java (UTF-16). JNI's own "UTF"
// calls use a modified UTF-8 that garbles characters beyond the BMP (emoji),
// so texts cross as UTF-16. Bytes that are not UTF-8 become U+FFFD, as do
// lone surrogates coming back.
class JavaText {
public:
    static std::u16string toUtf16(std::string_view utf8);
    static std::string toUtf8(std::u16string_view utf16);
};

}  // namespace engine::device
