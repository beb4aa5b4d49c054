// A bytes default as protoc writes it (C-escaped) back to its bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "luamods/descriptor/BytesDefault.h"

namespace city::luamods::descriptor {
namespace {

// `name` becomes the suffix of the test's name, so it must be unique and made of letters and
// digits. The other two are `std::string` because the bytes may contain a zero.
struct Case {
    const char* name;
    std::string escaped;
    std::string bytes;
};

// Without this, GoogleTest would have to print the case in its own generic way.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class BytesDefault : public ::testing::TestWithParam<Case> {};

TEST_P(BytesDefault, UnescapesToTheBytes) {
    EXPECT_EQ(unescapeBytes(GetParam().escaped), GetParam().bytes);
}

// Octal takes up to three digits: `\1011` is octal 101, which is 65 or `A`, followed by a plain
// `1`. Expected values with a zero byte need an explicit length, or the string would end there.
INSTANTIATE_TEST_SUITE_P(
    Escapes, BytesDefault,
    ::testing::Values(
        Case{"Plain", "abc", "abc"}, Case{"Named", R"(\n\t\r\a\b\f\v)", "\n\t\r\a\b\f\v"},
        Case{"QuoteAndBackslash", R"(\"\'\\\?)", "\"'\\?"},
        Case{"OctalOfThreeDigits", R"(a\001b)", std::string("a\001b", 3)},
        Case{"OctalStopsAfterThreeDigits", R"(\1011)", "A1"},
        Case{"OctalOfOneDigitBeforeText", R"(\7x)", "\7x"},
        Case{"OctalStopsAtANonOctalDigit", R"(\18)", "\0018"},
        Case{"Zero", R"(\0)", std::string(1, '\0')}, Case{"HexOfTwoDigits", R"(\x41\x6a)", "Aj"},
        Case{"HexStopsAfterTwoDigits", R"(\x414)", "A4"}, Case{"HexUpperCase", R"(\x4A)", "J"},
        Case{"HexWithoutDigits", R"(\xg)", std::string("\0g", 2)},
        Case{"UnknownEscapeKeepsTheLetter", R"(\z)", "z"},
        Case{"TrailingBackslashStays", R"(ab\)", "ab\\"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace city::luamods::descriptor
