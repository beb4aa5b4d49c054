#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TranslateRoute.h"
#include "TranslationFixture.h"

namespace city::test {
namespace {

// The demo server's translation route answers the manager in the format it
// reads: the demo's chat line from the phrase table, other texts marked.
TEST_F(TranslationFixture, TheDemoServersRouteTranslatesTheChatLine) {
    demo::TranslateRoute route("127.0.0.1", 0);
    GoogleTranslationHelper::SetURL("http://127.0.0.1:" + std::to_string(route.port()));
    translate(1, "hello from the city", "de");
    translate(2, "fish & chips #1+1 \xF0\x9F\x98\x80", "ja");
    ASSERT_TRUE(stepUntilHeard(2));
    std::vector<Heard> sorted = heard_;
    std::sort(sorted.begin(), sorted.end(),
              [](const Heard& a, const Heard& b) { return a.index < b.index; });
    EXPECT_EQ(sorted, (std::vector<Heard>{{true, 1, "Hallo aus der Stadt"},
                                          {true, 2, "[ja] fish & chips #1+1 \xF0\x9F\x98\x80"}}));
}

}  // namespace
}  // namespace city::test
