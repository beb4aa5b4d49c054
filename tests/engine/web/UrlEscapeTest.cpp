/*
 * Compares escapeUrl with fixed results, from plain unreserved characters to separators, UTF-8 and
 * a zero byte.
 */
#include "engine/web/UrlEscape.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(UrlEscapeTest, QueryValuesCannotSplitTheQuery) {
    // Pairs of input and expected output; the percent sign itself becomes %25, so text that looks
    // escaped stays distinguishable.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"Harbour-2_v1.0~", "Harbour-2_v1.0~"},
        {"a b", "a%20b"},
        {"x&tl=de", "x%26tl%3Dde"},
        {"1+1?#/", "1%2B1%3F%23%2F"},
        {"\xC3\xA9t\xC3\xA9", "%C3%A9t%C3%A9"},  // UTF-8 bytes one by one
        {std::string("a\0b", 3), "a%00b"},
        {"100%", "100%25"},
    };
    for (const auto& [text, escaped] : cases)
        EXPECT_EQ(escapeUrl(text), escaped) << text;
}

}  // namespace
}  // namespace engine
