/*
 * Runs Lua chunks against the SDK bridge and the game centre, then checks the effects from C++.
 * Results come back through the heard table, the static channel fields, the recording service or
 * the emulated shell.
 */
#include <gtest/gtest.h>

#include <string>

#include "PlatformFixture.h"
#include "platform/RecordingSocialService.h"

namespace city::test {
namespace {

using PlatformScriptTest = PlatformFixture;

TEST_F(PlatformScriptTest, ScriptsReachTheSdkBridgeAndItsStatics) {
    runtime_.display().setSize(1125, 2436);
    lua_->DoString(R"(
        local sdk = LuaHelper.GetSDKManager()
        heard[#heard + 1] = "notch:" .. sdk:GetDeveiceNotchScreenHeight()
        heard[#heard + 1] = "uuid:[" .. sdk:GetDeveiceUUID() .. "]"
        sdk:OnGameSDKCallBack('{"from":"script"}')
        SDKManager.accountChannel = "acc-from-script"
        SDKManager.moneyChannel = "pay-from-script"
        SDKManager.currentChannel = 1010
        heard[#heard + 1] = "channel:" .. SDKManager.currentChannel
    )");
    // The callback's entry sits between uuid and channel because OnGameSDKCallBack calls the
    // script before it returns. The brackets make the empty uuid visible.
    EXPECT_EQ(heard(), R"(notch:38 uuid:[] SDKCallback:{"from":"script"} channel:1010)");
    EXPECT_EQ(SDKManager::accountChannel, "acc-from-script");
    EXPECT_EQ(SDKManager::moneyChannel, "pay-from-script");
    EXPECT_EQ(SDKManager::currentChannel(), 1010);
}

TEST_F(PlatformScriptTest, ScriptsDriveTheGameCentre) {
    lua_->DoString(R"(
        local center = GameCenterManager.GetInstance()
        center:ReportScore("before", 1)
        center:Binding()
        center:ReportScore("weekly", 77)
        center:ReportProgress("first", 12.5)
        center:HandleScoreReported(false)
    )");
    // The cast to a reference throws if another kind of service is bound, so the test fails here
    // instead of reading the wrong type.
    const auto& service =
        dynamic_cast<RecordingSocialService&>(GameCenterManager::GetInstance().service());
    // The score "before" is absent because it was sent ahead of Binding(). The unused number of
    // each report stays 0.
    const std::vector<SocialReport> expected = {{"score", "weekly", 0.0, 77},
                                                {"progress", "first", 12.5, 0}};
    EXPECT_EQ(service.reports(), expected);
    EXPECT_EQ(log_->count("*** HandleScoreReported: success = false"), 1u);
    // The script passes only false itself, so the one success line stems from the earlier calls.
    EXPECT_EQ(log_->count("*** HandleScoreReported: success = true"), 1u);
}

TEST_F(PlatformScriptTest, AnEmulatedShellRecordsWhatScriptsSend) {
    emulateAndroid();
    lua_->DoString(R"(LuaHelper.GetSDKManager():DoGameEvent("tutorial_done"))");
    const std::vector<engine::device::ShellCall> expected = {{"doGameEvent", "tutorial_done"}};
    EXPECT_EQ(engine::device::AndroidShell::instance().calls(), expected);
}

}  // namespace
}  // namespace city::test
