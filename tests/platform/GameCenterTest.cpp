/*
 * Tests sign-in and reporting through the GameCenterManager singleton. The fixture gives it a
 * RecordingSocialService that holds a sign-in open until finishSignIn() is called, so a test
 * decides when and how it ends. On success the player's id goes to the dispatcher script on the
 * map root, which adds it to the list read by heard(); log_ shows the messages. The map root must
 * exist before the sign-in finishes, because an id with no receiver is not kept.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PlatformFixture.h"
#include "engine/scene/SceneDocument.h"
#include "engine/scene/SceneObject.h"
#include "platform/RecordingSocialService.h"
#include "script/LuaTouchDispatcher.h"

namespace city::test {
namespace {

// A dispatcher script that notes the game-centre id it is given.
constexpr const char* kMapEvents = R"lua(
    local M = {}
    M.__index = M
    function M.New(module) return setmetatable({}, module) end
    function M:GameCenterIdBack(id) heard[#heard + 1] = "GameCenterIdBack:" .. id end
    return M)lua";

class GameCenterTest : public PlatformFixture {
protected:
    GameCenterTest() {
        // The script and its search path must be in place before makeMapRoot() asks for
        // "MapEvents".
        writeSource("scripts/MapEvents.lua", kMapEvents);
        state().addSearchPath((sources() / "scripts").string());
        auto service = std::make_unique<RecordingSocialService>(
            RecordingSocialService::SignIn::Held, LocalPlayer{"Ann", "G:1234", true});
        // Keeps a plain pointer before ownership moves to the manager. Tests that call reset()
        // reach the service through center() instead.
        service_ = service.get();
        center().setService(std::move(service));
    }

    static GameCenterManager& center() { return GameCenterManager::GetInstance(); }
    engine::SceneObject& makeMapRoot() { return makeMapRootWith("MapEvents"); }
    void signIn(bool success = true) {
        center().Binding();
        // The result says that a sign-in was waiting, not that it succeeded: it is true for
        // signIn(false) as well.
        ASSERT_TRUE(service_->finishSignIn(success));
    }
    static constexpr const char* kPlayerLine = "Username: Ann\nUser ID: G:1234\nIsUnderage: true";

    RecordingSocialService* service_ = nullptr;
};

TEST_F(GameCenterTest, ASignInBeforeTheMapRootExistsDeliversNoId) {
    center().Binding();
    EXPECT_TRUE(service_->signInWaiting());
    settle();
    ASSERT_TRUE(service_->finishSignIn(true));
    EXPECT_EQ(log_->texts(), (std::vector<std::string>{"Authentication successful", kPlayerLine}));
    makeMapRoot();
    settle();
    EXPECT_EQ(heard(), "");  // nothing was queued for later
    // With the map root in place, a second sign-in delivers the id once, which also shows that the
    // first one left nothing behind.
    signIn();
    EXPECT_EQ(heard(), "GameCenterIdBack:G:1234");
}

TEST_F(GameCenterTest, ALaterSignInUsesTheCachedDispatcher) {
    engine::SceneObject& root = makeMapRoot();
    signIn();
    EXPECT_EQ(heard(), "GameCenterIdBack:G:1234");
    // No "/mapMgr" any more, but the dispatcher is the one cached.
    root.setName("renamedMap");
    ASSERT_EQ(engine::SceneObject::find(LuaTouchDispatcher::kMapRootPath), nullptr);
    signIn();
    EXPECT_EQ(heard(), "GameCenterIdBack:G:1234 GameCenterIdBack:G:1234");
}

TEST_F(GameCenterTest, AFailedSignInLogsOnlyThatAndLeavesReportsOff) {
    makeMapRoot();
    signIn(false);
    EXPECT_EQ(log_->texts(), std::vector<std::string>{"Authentication failed"});
    // All four calls are dropped silently: the service records none of them and the log keeps its
    // single line.
    center().ReportScore("board", 10);
    center().ReportProgress("ach", 50.0);
    center().ShowAchievements();
    center().ShowLeaderboard();
    EXPECT_TRUE(service_->reports().empty());
    EXPECT_EQ(log_->texts(), std::vector<std::string>{"Authentication failed"});
    EXPECT_EQ(heard(), "");
}

TEST_F(GameCenterTest, ReportsGoToTheServiceOnlyWhenSignedInAndTheirOutcomeIsLogged) {
    center().ReportScore("board", 1);
    EXPECT_TRUE(service_->reports().empty());
    EXPECT_TRUE(log_->texts().empty());
    signIn();
    // Removes the sign-in messages, so the log comparison at the end covers the report outcomes
    // alone.
    log_->clear();
    // This is 2^53 + 1, which a double cannot hold, so the score must stay a 64-bit integer all
    // the way to the service.
    center().ReportScore("weekly", 9'007'199'254'740'993LL);
    center().ReportProgress("first-city", 62.5);
    // Applies to the reports after it, so the first two are logged as true and the next two as
    // false.
    service_->setReportOutcome(false);
    center().ReportScore("weekly", -1);
    center().ReportProgress("first-city", 100.0);
    center().ShowAchievements();
    center().ShowLeaderboard();
    // The fields are kind, id, progress and score, with the unused number left at zero. The two
    // Show calls are recorded here but add no log line.
    const std::vector<SocialReport> expected = {{"score", "weekly", 0.0, 9'007'199'254'740'993LL},
                                                {"progress", "first-city", 62.5, 0},
                                                {"score", "weekly", 0.0, -1},
                                                {"progress", "first-city", 100.0, 0},
                                                {"achievements", "", 0.0, 0},
                                                {"leaderboard", "", 0.0, 0}};
    EXPECT_EQ(service_->reports(), expected);
    EXPECT_EQ(log_->texts(),
              (std::vector<std::string>{"*** HandleScoreReported: success = true",
                                        "*** HandleProgressReported: success = true",
                                        "*** HandleScoreReported: success = false",
                                        "*** HandleProgressReported: success = false"}));
}

TEST_F(GameCenterTest, TheDesktopServiceSignsTheLocalPlayerInAtOnce) {
    center().reset();
    // Made before Binding(), because here the sign-in completes inside that call and the id is
    // delivered straight away.
    makeMapRoot();
    center().Binding();
    EXPECT_TRUE(center().service().authenticated());
    EXPECT_TRUE(log_->contains("Authentication successful"));
    const auto& desktop = dynamic_cast<RecordingSocialService&>(center().service());
    EXPECT_EQ(heard(), "GameCenterIdBack:" + desktop.player().id);
    center().ReportScore("b", 5);
    EXPECT_EQ(desktop.reports().size(), 1u);
}

TEST_F(GameCenterTest, OnAndroidTheEmulatedServiceWaitsForTheShell) {
    center().reset();
    emulateAndroid();
    center().Binding();
    EXPECT_FALSE(center().service().authenticated());
    EXPECT_TRUE(log_->texts().empty());
    // Plays the shell's answer. The true result shows that Binding() had left a sign-in waiting,
    // after which the service counts as authenticated.
    EXPECT_TRUE(dynamic_cast<RecordingSocialService&>(center().service()).finishSignIn(true));
    EXPECT_TRUE(center().service().authenticated());
}

}  // namespace
}  // namespace city::test
