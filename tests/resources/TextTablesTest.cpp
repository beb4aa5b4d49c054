/*
 * Feeds text assets from small bundles built on the fly through TextTables and checks what reaches
 * the callbacks and the UI string source. The fixture builds a config and a lan bundle, and its
 * tests start loads, run frames with settle and then read the results. StringSource and loadFinish
 * are static and outlive a test, so the fixture resets both each time. The last test hands its XML
 * to StringSource directly, without a bundle.
 */
#include "BundleFixture.h"
#include "engine/gui/StringSource.h"
#include "resources/TextTables.h"

namespace city::test {
namespace {

// "config" with a JSON document and "lan" with one string table and one
// text that is not XML.
class TextTablesTest : public BundleFixture {
protected:
    TextTablesTest() {
        writeSource("settings.json", R"({"volume": 3})");
        writeSource("en.xml", R"(<resources><string name="hello">Hello</string>
                                 <string name="bye">Bye</string></resources>)");
        // Cut off inside an attribute, so the input ends before any element is closed.
        writeSource("broken.xml", "<resources><string name=");
        build(R"({"config": [{"file": "settings.json", "name": "settings", "type": "text"}],
                  "lan": [{"file": "en.xml", "name": "en", "type": "text"},
                          {"file": "broken.xml", "name": "broken", "type": "text"}]})");
        initialize();
        engine::gui::StringSource::clear();
        TextTables::loadFinish = false;
    }
};

TEST_F(TextTablesTest, JsonDocumentsArriveAsTextAndAMissingOneAsAnEmptyObject) {
    std::vector<std::string> texts;
    for (const char* uri : {"Config@Config/settings", "Config@Config/missing"})
        TextTables::GetjsonFile(uri, [&texts](const std::string& text) { texts.push_back(text); });
    settle(6);
    // Compared in call order, so the missing document must not be answered ahead of the loaded
    // one.
    EXPECT_EQ(texts, (std::vector<std::string>{R"({"volume": 3})", "{}"}));
    EXPECT_EQ(countOf("config"), 0) << "each call gives its reference back";
}

TEST_F(TextTablesTest, TheLanguageTableBecomesTheUiStringSource) {
    int called = 0;
    TextTables::GetLanguage("Lan@Lan/broken", [&called] { ++called; });
    settle(6);
    // The callback runs even when nothing was installed, so a caller that waits for it can go on.
    EXPECT_EQ(called, 1);
    EXPECT_FALSE(TextTables::loadFinish) << "a text that is not XML installs nothing";
    TextTables::GetLanguage("Lan@Lan/en", [&called] { ++called; });
    settle(6);
    EXPECT_EQ(called, 2);
    EXPECT_TRUE(TextTables::loadFinish);
    EXPECT_EQ(engine::gui::StringSource::lookup("hello"), "Hello");
    EXPECT_EQ(engine::gui::StringSource::size(), 2u);
    EXPECT_EQ(countOf("lan"), 0);
}

// A string table comes from a bundle, so its nesting is not ours to choose:
// the XML parser and the table walk must not recurse per element.
TEST(StringTableTest, DeeplyNestedElementsDoNotExhaustTheStack) {
    std::string xml = "<resources>";
    for (int i = 0; i < 200000; ++i)
        xml += R"(<string name="deep">)";
    for (int i = 0; i < 200000; ++i)
        xml += "</string>";
    xml += R"(<string name="hello">Hello</string></resources>)";
    ASSERT_TRUE(engine::gui::StringSource::install(xml));
    EXPECT_EQ(engine::gui::StringSource::lookup("hello"), "Hello");
    // The 200,000 nested elements share the name "deep" and count once; with "hello" that makes 2.
    EXPECT_EQ(engine::gui::StringSource::size(), 2u);
    engine::gui::StringSource::clear();
}

}  // namespace
}  // namespace city::test
