/*
 * Checks the translation manager from C++ against loopback servers: the request it sends, how it
 * reads the reply, its cache, and its handling of pending indexes. A test calls translate, steps
 * frames until the recorder has heard enough answers, then compares them with what the server was
 * asked. Answers are matched by index, since replies to requests sent together may arrive in any
 * order. The cache and base URL are shared static state, which the base fixture resets around each
 * test; two tests swap in a server that never replies to reach the failure paths.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TranslationFixture.h"
#include "engine/scene/SceneDocument.h"
#include "support/RawHttpServer.h"

namespace city::test {
namespace {

class TranslationTest : public TranslationFixture {
protected:
    // server_ is already listening here, because members are constructed before the constructor
    // body, so its port is known.
    TranslationTest() { GoogleTranslationHelper::SetURL(server_.base()); }

    TranslateServer server_;
};

TEST_F(TranslationTest, AsksTheGameRouteAndAnswersWithTheFirstSegment) {
    // The helper takes the target language before the source, the reverse of the manager's own
    // order: this is English to German.
    translate(1, "hello", "de", "en");
    ASSERT_TRUE(stepUntilHeard(1));
    EXPECT_EQ(heard_, (std::vector<Heard>{{true, 1, "T:hello"}}));
    const std::vector<Asked> asked = server_.asked();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].path, "/sdk/translate");
    EXPECT_EQ(asked[0].params,
              (std::map<std::string, std::string>{
                  {"client", "gtx"}, {"sl", "en"}, {"tl", "de"}, {"dt", "t"}, {"q", "hello"}}));
    // The map above sorts its keys and so hides their order; the raw target pins down the order in
    // which they are sent.
    EXPECT_EQ(asked[0].target, "/sdk/translate?client=gtx&sl=en&tl=de&dt=t&q=hello");
    EXPECT_FALSE(manager_->isPending(1));
}

TEST_F(TranslationTest, AnEmptyOrMissingSourceLanguageIsSentAsAuto) {
    translate(1, "one", "de", "");
    translate(2, "two", "de", std::nullopt);
    ASSERT_TRUE(stepUntilHeard(2));
    for (const Asked& asked : server_.asked())
        EXPECT_EQ(asked.params.at("sl"), "auto") << asked.params.at("q");
}

TEST_F(TranslationTest, SeveralSegmentsGiveOnlyTheFirstOnesTranslation) {
    server_.setReply([](const std::string&) {
        return R"([[["Eins. ","One. ",null,null],["Zwei.","Two.",null,null]],null,"en"])";
    });
    translate(4, "One. Two.");
    ASSERT_TRUE(stepUntilHeard(1));
    // The trailing space of "Eins. " is kept: the translation is passed on untrimmed.
    EXPECT_EQ(heard_, (std::vector<Heard>{{true, 4, "Eins. "}}));
}

// The first request of an index is the one sent and answered; a second one
// while it is pending is dropped, and the index is free again once answered.
TEST_F(TranslationTest, ASecondRequestOnAPendingIndexIsDropped) {
    // The second request gets its own list, so an answer reaching the wrong callback cannot pass
    // for the first one's.
    std::vector<Heard> second;
    translate(7, "first");
    manager_->TranslateTextByURL(7, "second", std::nullopt, "en", "",
                                 [&second](bool ok, std::int64_t index, const std::string& text) {
                                     second.push_back({ok, index, text});
                                 });
    EXPECT_TRUE(manager_->isPending(7));
    ASSERT_TRUE(stepUntilHeard(1));
    settle();
    EXPECT_EQ(heard_, (std::vector<Heard>{{true, 7, "T:first"}}));
    EXPECT_TRUE(second.empty());
    ASSERT_EQ(server_.asked().size(), 1u);
    EXPECT_EQ(server_.asked()[0].params.at("q"), "first");

    translate(7, "third");
    ASSERT_TRUE(stepUntilHeard(2));
    EXPECT_EQ(heard_.back(), (Heard{true, 7, "T:third"}));
}

// The cache is keyed by target language and text, whatever the source language.
TEST_F(TranslationTest, ACachedTextIsAnsweredAtOnceWithoutARequest) {
    translate(1, "hello", "de", "en");
    ASSERT_TRUE(stepUntilHeard(1));
    EXPECT_EQ(GoogleTranslationHelper::GetCache("hello", "de"), "T:hello");

    // The source changes from "en" to "fr", but the target and text are the same, so the entry
    // from the first request is found.
    translate(2, "hello", "de", "fr");
    ASSERT_EQ(heard_.size(), 2u) << "a cached answer comes within the call";
    EXPECT_EQ(heard_[1], (Heard{true, 2, "T:hello"}));
    settle();
    EXPECT_EQ(server_.asked().size(), 1u);

    translate(3, "hello", "ja");
    ASSERT_TRUE(stepUntilHeard(3));
    EXPECT_EQ(server_.asked().size(), 2u) << "another target language is another entry";
}

// 301 distinct translations keep 300 entries: the oldest goes. Replies within
// a batch arrive in any order, so the first text is asked alone to be the oldest.
TEST_F(TranslationTest, TheThreeHundredAndFirstEntryPushesOutTheOldest) {
    constexpr int kTexts = 301;
    constexpr int kBatch = 25;
    translate(0, "text 0");
    ASSERT_TRUE(stepUntilHeard(1));
    // Batches limit how many requests run at once. The first covers texts 1 to 25 and waits for 26
    // answers, counting text 0; the twelfth covers 276 to 300 and waits for 301.
    for (int first = 1; first < kTexts; first += kBatch) {
        const int end = std::min(first + kBatch, kTexts);
        for (int i = first; i < end; ++i)
            translate(i, "text " + std::to_string(i));
        ASSERT_TRUE(stepUntilHeard(static_cast<std::size_t>(end)));
    }
    for (const Heard& heard : heard_)
        ASSERT_TRUE(heard.ok) << heard.index;
    EXPECT_EQ(GoogleTranslationHelper::cacheSize(), 300u);
    // A missing entry reads as an empty string. Text 1 must still be there, which shows that one
    // entry was dropped and not more.
    EXPECT_EQ(GoogleTranslationHelper::GetCache("text 0", "en"), "");
    EXPECT_EQ(GoogleTranslationHelper::GetCache("text 1", "en"), "T:text 1");
    EXPECT_EQ(GoogleTranslationHelper::GetCache("text 300", "en"), "T:text 300");

    const std::size_t sent = server_.asked().size();
    translate(1000, "text 300");
    // 302 answers without a frame stepped: text 300 came from the cache. Text 0 then needs a real
    // request, and storing it again pushes out another entry, so the size stays at 300.
    ASSERT_EQ(heard_.size(), static_cast<std::size_t>(kTexts + 1));
    translate(1001, "text 0");
    ASSERT_TRUE(stepUntilHeard(kTexts + 2));
    EXPECT_EQ(server_.asked().size(), sent + 1) << "only the pushed-out text is asked again";
    EXPECT_EQ(GoogleTranslationHelper::cacheSize(), 300u);
}

// Every reply that is not the expected shape is one failed answer, and
// nothing is cached for it.
TEST_F(TranslationTest, AReplyThatIsNotTheExpectedJsonIsOneFailure) {
    // The cases run from text that is no JSON, through a wrong root and missing levels, to a
    // number in place of the translation. An empty translation counts as a failure too, and the
    // last case nests 5000 arrays to strain a recursive parser.
    const std::vector<std::string> replies = {
        "<html>busy</html>",
        "",
        "[[[\"cut short",
        "{\"sentences\": []}",
        "[]",
        "[[]]",
        "[[[]]]",
        "[[[42, \"x\"]]]",
        "[\"flat\"]",
        "[[[\"\"]]]",
        std::string(5000, '[') + std::string(5000, ']'),
    };
    for (std::size_t i = 0; i < replies.size(); ++i) {
        SCOPED_TRACE(replies[i].substr(0, 40));
        // The handler runs on the server's thread, so it holds its own copy of the reply.
        const std::string reply = replies[i];
        server_.setReply([reply](const std::string&) { return reply; });
        const std::size_t before = heard_.size();
        // Each round uses a new index and a new text, so neither a pending request nor a cached
        // answer can stand in for this reply.
        translate(static_cast<std::int64_t>(i), "text " + std::to_string(i));
        ASSERT_TRUE(stepUntilHeard(before + 1));
        settle(5);
        ASSERT_EQ(heard_.size(), before + 1);
        EXPECT_EQ(heard_.back(), (Heard{false, static_cast<std::int64_t>(i), ""}));
        EXPECT_EQ(GoogleTranslationHelper::GetCache("text " + std::to_string(i), "en"), "");
        EXPECT_FALSE(manager_->isPending(static_cast<std::int64_t>(i)));
    }
}

// Any text reaches the server unchanged: query separators, '+', '#', and
// multi-byte UTF-8 are escaped, and the translation comes back intact.
TEST_F(TranslationTest, AnyTextIsEscapedForTheQuery) {
    const std::vector<std::string> texts = {
        "\xF0\x9F\x98\x80 smile \xF0\x9F\x91\x8D",           // emoji
        "\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7",          // Arabic
        "\xE4\xBD\xA0\xE5\xA5\xBD\xE4\xB8\x96\xE7\x95\x8C",  // CJK
        "fish & chips",
        "a=b&tl=xx",
        "#channel",
        "1+1 = 2",
        "100% sure?",
        "two\nlines",
    };
    for (std::size_t i = 0; i < texts.size(); ++i)
        translate(static_cast<std::int64_t>(i), texts[i]);
    ASSERT_TRUE(stepUntilHeard(texts.size()));
    const std::vector<Asked> asked = server_.asked();
    ASSERT_EQ(asked.size(), texts.size());
    for (const Asked& one : asked) {
        // Names and values are checked separately because they catch different leaks. An unescaped
        // "fish & chips" would add a sixth name, while "a=b&tl=xx" would keep five names but
        // overwrite tl with "xx".
        EXPECT_EQ(one.params.size(), 5u) << one.target;
        EXPECT_EQ(one.params.at("tl"), "en") << one.target;
        // A raw '+' would be decoded as a space and a raw '#' would end the query, so neither may
        // appear in the target as sent.
        EXPECT_EQ(one.target.find_first_of(" #\n+", 0), std::string::npos) << one.target;
    }
    for (const Heard& heard : heard_) {
        ASSERT_TRUE(heard.ok);
        // The index was the text's position in the list, so it leads back to the source text
        // whatever the order of the answers.
        const std::string& text = texts.at(static_cast<std::size_t>(heard.index));
        EXPECT_EQ(heard.text, "T:" + text);
        bool sent = false;
        for (const Asked& one : asked)
            sent = sent || one.params.at("q") == text;
        EXPECT_TRUE(sent) << text;
    }
}

// A server that takes the request and never answers: the request's time
// limit ends it with one failed answer.
TEST_F(TranslationFixture, AServerThatNeverAnswersGivesOneFailureAtItsTimeLimit) {
    ::test::RawHttpServer silent([](::test::RawConnection& connection) {
        connection.readRequest();
        connection.holdOpen();
    });
    // Starts from the defaults and shortens only the overall limit, to 300 ms, so the test ends
    // soon. The base fixture restores the settings afterwards.
    engine::WebLimits limits = engine::WebSettings::defaults(engine::WebKind::Translation);
    limits.overall = std::chrono::milliseconds(300);
    engine::WebSettings::instance().setLimits(engine::WebKind::Translation, limits);
    GoogleTranslationHelper::SetURL(silent.url(""));

    translate(9, "anyone there?");
    ASSERT_TRUE(stepUntilHeard(1));
    settle();
    EXPECT_EQ(heard_, (std::vector<Heard>{{false, 9, ""}}));
    EXPECT_FALSE(manager_->isPending(9));
}

// A scene change destroys the helper's object: a request it was running is
// answered as failed, and the next request makes the helper again.
TEST_F(TranslationTest, TheHelperIsMadeAgainAfterASceneChange) {
    ::test::RawHttpServer silent([](::test::RawConnection& connection) {
        connection.readRequest();
        connection.holdOpen();
    });
    GoogleTranslationHelper::SetURL(silent.url(""));
    translate(1, "lost in the change");
    // One frame gets the request under way, so the scene change below finds a helper with work to
    // lose.
    step();
    ASSERT_NE(engine::SceneObject::find(GoogleTranslationHelper::kObjectName), nullptr);

    // Loading an empty scene removes the helper, while the manager's host survives because the
    // fixture marked it as not destroyed on load. That is why the same manager can be used again
    // below.
    runtime().scene().load(engine::SceneDocument{});
    EXPECT_EQ(engine::SceneObject::find(GoogleTranslationHelper::kObjectName), nullptr);
    step();  // stopped routines end at the next frame
    EXPECT_EQ(heard_, (std::vector<Heard>{{false, 1, ""}}));
    EXPECT_FALSE(manager_->isPending(1));

    // Back to the server that answers, so the second request can only fail if the helper is not
    // made again.
    GoogleTranslationHelper::SetURL(server_.base());
    translate(2, "after the change");
    ASSERT_TRUE(stepUntilHeard(2));
    EXPECT_EQ(heard_.back(), (Heard{true, 2, "T:after the change"}));
    EXPECT_NE(engine::SceneObject::find(GoogleTranslationHelper::kObjectName), nullptr);
}

}  // namespace
}  // namespace city::test
