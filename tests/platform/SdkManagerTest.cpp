/*
 * Checks SDKManager in both directions: questions and events going out to the Android shell, and
 * SDK results and back presses coming in to the scripts. The platform decides the first: a desktop
 * run answers by itself, an Android run asks the shell, and a missing shell member ends in a
 * logged error with a neutral answer. Incoming text is passed on only if it parses as JSON.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Value.h"

namespace city::test {
namespace {

using engine::device::AndroidShell;
using engine::device::ShellCall;

using SdkManagerTest = PlatformFixture;

TEST_F(SdkManagerTest, WithoutAnAndroidShellTheAnswersAreNeutral) {
    struct Case {
        int width, height, notch;
    };
    // Only the exact portrait size 1125x2436 has a notch; the same size turned round, or one pixel
    // off in either direction, gives 0.
    const Case cases[] = {{1125, 2436, 38}, {2436, 1125, 0}, {1125, 2435, 0},
                          {1124, 2436, 0},  {1920, 1080, 0}, {1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        runtime_.display().setSize(c.width, c.height);
        EXPECT_EQ(sdk_->GetDeveiceNotchScreenHeight(), c.notch);
    }
    // Even with emulated shell answers set up, a desktop run asks nothing of it.
    AndroidShell::instance().emulate(1010);
    EXPECT_EQ(sdk_->GetDeveiceUUID(), "");
    sdk_->DoGameEvent("{\"e\":1}");
    EXPECT_TRUE(AndroidShell::instance().calls().empty());
    settle();
    // The emulated code 1010 was available, yet the channel stays 0 because the run is not on
    // Android.
    EXPECT_EQ(SDKManager::currentChannel(), 0);
    EXPECT_EQ(SDKManager::accountChannel, "pelloro");
}

TEST_F(SdkManagerTest, OnAndroidTheShellIsReadBeforeTheFirstFrameAndCalled) {
    emulateAndroid(1010);
    AndroidShell& shell = AndroidShell::instance();
    shell.setStaticField(AndroidShell::kAccountChannelField, std::string("acc"));
    shell.setStaticField(AndroidShell::kMoneyChannelField, std::string("pay"));
    shell.setMethodResult(AndroidShell::kDeviceIdMethod, std::string("uuid-7"));
    // 80 differs from the 38 this display size gives on a desktop, so the check below proves that
    // the shell's answer wins.
    shell.setMethodResult(AndroidShell::kNotchHeightMethod, 80);
    runtime_.display().setSize(1125, 2436);
    settle();
    EXPECT_EQ(SDKManager::currentChannel(), 1010);
    EXPECT_EQ(SDKManager::accountChannel, "acc");
    EXPECT_EQ(SDKManager::moneyChannel, "pay");
    sdk_->DoGameEvent("level:3");
    EXPECT_EQ(sdk_->GetDeveiceUUID(), "uuid-7");
    EXPECT_EQ(sdk_->GetDeveiceNotchScreenHeight(), 80);
    // Calls are listed in the order made, with an empty argument where there is none. The static
    // fields read during settle() are not among them.
    const std::vector<ShellCall> expected = {
        {"doGameEvent", "level:3"}, {"GetDeveceUUID", ""}, {"GetNotchScreenHeight", ""}};
    EXPECT_EQ(shell.calls(), expected);
}

TEST_F(SdkManagerTest, AMissingShellMemberIsAnErrorAtThatCall) {
    emulateAndroid(3);
    // This leaves the platform set to Android but the shell without any members.
    AndroidShell::instance().clear();
    settle();
    EXPECT_EQ(SDKManager::currentChannel(), 0);
    EXPECT_EQ(sdk_->GetDeveiceUUID(), "");
    EXPECT_EQ(sdk_->GetDeveiceNotchScreenHeight(), 0);
    EXPECT_TRUE(
        log_->contains("GetDeveceUUID: the Android shell has no string method 'GetDeveceUUID'"));
    EXPECT_TRUE(log_->contains("the Android shell has no static int field 'sChannel'"));
}

TEST_F(SdkManagerTest, AJsonResultReachesTheScriptUnchanged) {
    // Any JSON value counts, not just objects: a bare number or string passes too. The last text
    // shows that outer spaces are kept, so the script gets the original and not a reformatted
    // copy.
    const std::string texts[] = {R"({"code":0,"msg":"登录成功","uid":"12"})", "[1,2,3]", "42",
                                 R"("text")", " {\"a\" : null} "};
    std::string expected;
    for (const std::string& text : texts) {
        EXPECT_TRUE(host_->sendMessage(SDKManager::kResultHandler, engine::Value(text)));
        EXPECT_TRUE(log_->contains(text));
        // The inner parentheses make a std::string first; two plain char pointers could not be
        // added.
        expected += (expected.empty() ? "" : " ") + ("SDKCallback:" + text);
    }
    EXPECT_EQ(heard(), expected);
}

TEST_F(SdkManagerTest, ATextThatIsNotJsonReachesNoScript) {
    // The 100000 open brackets check that deep nesting ends as an ordinary parse error and not in
    // a stack overflow. The last text is valid JSON followed by something more, which is refused
    // as well.
    const std::string texts[] = {
        "", "login ok", "{\"a\":", "{'a':1}", "[1,]", std::string(100000, '['), "{} trailing"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(text.substr(0, 20));
        // Cleared for each text, so the two entries below, the raw text and then the error, belong
        // to this one alone.
        log_->clear();
        sdk_->OnGameSDKCallBack(text);
        const auto entries = log_->entries();
        ASSERT_EQ(entries.size(), 2u);
        EXPECT_EQ(entries[0].level, engine::log::Level::Warning);
        EXPECT_EQ(entries[0].text, text);
        EXPECT_EQ(entries[1].level, engine::log::Level::Error);
        EXPECT_NE(entries[1].text.find("SDK result is not JSON"), std::string::npos);
    }
    EXPECT_EQ(heard(), "");
}

TEST_F(SdkManagerTest, EveryBackPressCallsTheScriptOnce) {
    settle();
    // Escape and Backspace both count as the back key; Return, pressed at the end, does not.
    const engine::KeyCode presses[] = {engine::KeyCode::Escape, engine::KeyCode::Backspace,
                                       engine::KeyCode::Escape};
    for (engine::KeyCode key : presses) {
        runtime_.input().keyPressed(key);
        settle(3);  // held down: only the frame it went down counts
        runtime_.input().keyReleased(key);
        settle();
    }
    runtime_.input().keyPressed(engine::KeyCode::Return);
    settle();
    EXPECT_EQ(heard(), "OnBackPressed:0 OnBackPressed:0 OnBackPressed:0");
}

}  // namespace
}  // namespace city::test
