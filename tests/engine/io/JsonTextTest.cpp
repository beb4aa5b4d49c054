/*
 * Checks JsonText's depth limit, key order and error messages. The depth table runs each text
 * through both parse and parseOrdered with a limit of 4, and the last test uses the default limit
 * on a very deep text. Reported byte positions count from 1 and point at the bracket that goes too
 * deep.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/io/JsonText.h"

namespace engine::io {
namespace {

// Wraps inner in depth arrays: nested(2) is "[[1]]".
std::string nested(int depth, const std::string& inner = "1") {
    return std::string(depth, '[') + inner + std::string(depth, ']');
}

struct DepthCase {
    const char* name;
    std::string text;
    bool accepted;
    const char* message;  // the error when refused
};

void PrintTo(const DepthCase& c, std::ostream* out) {
    *out << c.name;
}

class JsonDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JsonDepthTest, RefusesOnlyWhatNestsPastTheLimit) {
    std::string error;
    auto value = JsonText::parse(GetParam().text, &error, 4);
    EXPECT_EQ(value.has_value(), GetParam().accepted) << error;
    if (!GetParam().accepted) {
        EXPECT_EQ(error, GetParam().message);
    }
    auto ordered = JsonText::parseOrdered(GetParam().text, &error, 4);
    EXPECT_EQ(ordered.has_value(), GetParam().accepted) << error;
}

// Only brackets that are open at the same time count, and only outside strings. The sibling row
// opens eight arrays but never more than four at once. In the last row the pair of backslashes is
// one escaped backslash, so the quote after it ends the string; the two outer arrays plus three
// more make the bracket at byte 12 the fifth level.
const DepthCase kDepthCases[] = {
    {"AtTheLimit", nested(4), true, ""},
    {"OnePastTheLimit", nested(5), false, "nested deeper than 4 levels at byte 5"},
    {"ObjectsCountToo", R"({"a": {"b": {"c": {"d": {}}}}})", false,
     "nested deeper than 4 levels at byte 25"},
    {"SiblingsDoNotAddUp", "[[[1]], [[2]], [[[3]]]]", true, ""},
    {"BracketsInStringsDoNotCount", R"([["[[[[{{{{", "\"[[[[["]])", true, ""},
    {"EscapedBackslashEndsTheString", R"([["a\\", [[[1]]]]])", false,
     "nested deeper than 4 levels at byte 12"},
};

INSTANTIATE_TEST_SUITE_P(Cases, JsonDepthTest, ::testing::ValuesIn(kDepthCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(JsonTextTest, ParsesAndKeepsOrderWhenAsked) {
    std::string error;
    auto value = JsonText::parse(R"({"b": 1, "a": [true, null, "x"]})", &error);
    ASSERT_TRUE(value) << error;
    EXPECT_EQ((*value)["a"][2], "x");
    // With "b" written before "a", a parser that sorted its keys would return "a" first.
    auto ordered = JsonText::parseOrdered(R"({"b": 1, "a": 2})", &error);
    ASSERT_TRUE(ordered) << error;
    EXPECT_EQ(ordered->begin().key(), "b");
}

TEST(JsonTextTest, SyntaxErrorsSayWhereWithoutTheLibraryTag) {
    std::string error;
    EXPECT_FALSE(JsonText::parse("{\"a\": }", &error));
    // Looking for the text at position 0 only makes this a prefix check: a tag in front would fail
    // it, while the wording after the position is left free. Column 7 is the closing brace that
    // stands where a value should be.
    EXPECT_EQ(error.rfind("parse error at line 1, column 7: ", 0), 0u) << error;
    EXPECT_FALSE(JsonText::parse("", &error));
    EXPECT_FALSE(error.empty());
}

// The first 512 brackets are within the limit and the 513th is refused, so the message is the same
// however deep the rest goes.
TEST(JsonTextTest, TheDefaultLimitHoldsAgainstAHugeDepth) {
    std::string error;
    EXPECT_TRUE(JsonText::parse(nested(JsonText::kMaxDepth), &error)) << error;
    EXPECT_FALSE(JsonText::parse(nested(200000), &error));
    EXPECT_EQ(error, "nested deeper than 512 levels at byte 513");
}

}  // namespace
}  // namespace engine::io
