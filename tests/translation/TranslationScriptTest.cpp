/*
 * Drives the translation manager from Lua and checks what a script callback receives, including
 * failures and answers from the cache. The fixture starts a loopback server, writes a deployment
 * file naming it as the account server, and binds the script API before any chunk runs. A chunk
 * starts a request, stepped frames bring the reply back, and the Lua function hear appends it to a
 * global table that the C++ helpers read. Callbacks live in the Lua state, so requests must be
 * over before that state is destroyed.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "TranslationFixture.h"
#include "core/CoreBindings.h"
#include "engine/lua/BaseScripts.h"
#include "engine/lua/Lua.h"
#include "engine/lua/NativeModules.h"
#include "engine/scene/SceneBindings.h"
#include "script/ScriptBindings.h"
#include "translation/TranslationBindings.h"

namespace city::test {
namespace {

namespace fs = std::filesystem;

// Scripts translate through the manager LuaHelper hands out; the channel's
// account server (channel 0: A1 of the package's deployment) is the one asked.
class TranslationScriptTest : public TranslationFixture {
protected:
    TranslationScriptTest() {
        // The process id keeps test processes running side by side from sharing, or deleting, each
        // other's package folder.
        package_ = fs::path(CITY_BUILD_DIR) / "tests/translation" /
                   ("package-" + std::to_string(::getpid()));
        fs::create_directories(package_);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the host is pointed at its folder.
        std::ofstream(package_ / "deployment.json")
            << R"({"account": {"A1": ")" << server_.base() << R"("}})";
        runtime().host().setPackageFolder(package_);
        GoogleTranslationHelper::SetURL(server_.base());

        engine::lua::NativeModules::open(state_.raw());
        engine::lua::BaseScripts::install(state_);
        engine::SceneBindings::bind(state_);
        CoreBindings::bind(state_);
        ScriptBindings::bind(state_);
        TranslationBindings::bind(state_);
        engine::lua::BaseScripts::start(state_);
        state_.doString(R"(
            answers = {}
            function hear(ok, index, text)
                answers[#answers + 1] = tostring(ok) .. "|" .. index .. "|" .. text
            end
            translation = LuaHelper.GetGoogleTranslationManager()
        )");
    }
    // Destroying the helper makes running requests answer now, while state_ still exists. The base
    // destructor does the same, but it runs after the members here are gone, too late for
    // callbacks that are Lua functions.
    ~TranslationScriptTest() override {
        if (engine::SceneObject* helper =
                engine::SceneObject::find(GoogleTranslationHelper::kObjectName))
            engine::destroyNow(*helper);
        fs::remove_all(package_);
    }

    int answerCount() {
        return static_cast<int>(state_.doString("return #answers").at(0).asInteger());
    }
    // Gives up after 5000 frames with a sleep of 1 ms each, so a missing answer fails the test
    // instead of hanging it.
    bool stepUntilAnswers(int count) {
        for (int i = 0; i < 5000 && answerCount() < count; ++i) {
            step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return answerCount() >= count;
    }
    // Lua tables count from 1, so answer(1) is the first one heard.
    std::string answer(int n) {
        return state_.doString("return answers[" + std::to_string(n) + "]").at(0).asString();
    }

    TranslateServer server_;
    fs::path package_;
    engine::lua::State state_;
};

TEST_F(TranslationScriptTest, AScriptHearsSuccessTheIndexAsTextAndTheTranslation) {
    // The index is larger than 32 bits can hold, so a narrowed or rounded number would show in the
    // answer. The empty source language goes out as "auto".
    state_.doString(R"(translation:TranslateText(123456789012, "hola", "", "en", hear))");
    ASSERT_TRUE(stepUntilAnswers(1));
    EXPECT_EQ(answer(1), "true|123456789012|T:hola");
    ASSERT_EQ(server_.asked().size(), 1u);
    EXPECT_EQ(server_.asked()[0].params.at("sl"), "auto");

    server_.setReply([](const std::string&) { return "not json"; });
    state_.doString(R"(translation:TranslateTextByURL(5, "adios", nil, "en", "unused", hear))");
    ASSERT_TRUE(stepUntilAnswers(2));
    // Leaves time for a second answer to the failed request, which the count below would reveal.
    settle();
    EXPECT_EQ(answerCount(), 2);
    EXPECT_EQ(answer(2), "false|5|");
}

// A callback that raises is logged; its request is over and the result cached.
TEST_F(TranslationScriptTest, ACallbackThatRaisesIsCalledOnceAndItsResultKept) {
    // The count goes up before the error is raised, so a repeated call would show as 2.
    state_.doString(R"(
        calls = 0
        translation:TranslateTextByURL(3, "boom", "", "en", "", function()
            calls = calls + 1
            error("the script's own fault")
        end)
    )");
    // The callback adds nothing to answers, so the wait watches the server instead. The server
    // records a request before it replies, hence the further frames for the reply to arrive.
    for (int i = 0; i < 5000 && server_.asked().empty(); ++i) {
        step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    settle();
    EXPECT_EQ(state_.doString("return calls").at(0).asInteger(), 1);
    EXPECT_FALSE(manager_->isPending(3));
    EXPECT_EQ(GoogleTranslationHelper::GetCache("boom", "en"), "T:boom");
}

TEST_F(TranslationScriptTest, AScriptReadsAndFillsTheCache) {
    state_.doString(R"(
        GoogleTranslationHelper.DoCache("gato", "en", "cat")
        translation:TranslateTextByURL(1, "gato", "es", "en", "", hear)
    )");
    // No frame has been stepped: a cached text is answered inside the call itself, and the source
    // language "es" plays no part in the lookup.
    ASSERT_EQ(answerCount(), 1);
    EXPECT_EQ(answer(1), "true|1|cat");
    EXPECT_TRUE(server_.asked().empty());
    // tostring turns strings, numbers and booleans into text, so one table can hold all the
    // expected values. The size is 1 because the fixture starts with an empty cache.
    const std::pair<const char*, const char*> reads[] = {
        {"GoogleTranslationHelper.GetCache('gato', 'en')", "cat"},
        {"GoogleTranslationHelper.GetCacheKey('gato', 'en')", "en_gato"},
        {"GoogleTranslationHelper.cacheSize", "1"},
        {"translation:IsPending(1)", "false"},
    };
    for (const auto& [expression, expected] : reads)
        EXPECT_EQ(
            state_.doString("return tostring(" + std::string(expression) + ")").at(0).asString(),
            expected)
            << expression;
}

}  // namespace
}  // namespace city::test
