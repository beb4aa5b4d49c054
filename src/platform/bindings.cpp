// The script surface of the platform services.
#include <cstdint>
#include <string>

#include "core/startup/Manager.h"
#include "engine/lua/Lua.h"
#include "platform/DownloadObbExample.h"
#include "platform/Fps.h"
#include "platform/GameCenterManager.h"
#include "platform/PlatformBindings.h"
#include "platform/SDKManager.h"

namespace city {
namespace {

using engine::lua::ClassRegistry;

// The channel code goes through accessor functions, so a script's write reaches AppConst just as a
// C++ one does. The two channel words are plain static strings, hence the small lambdas: reading
// hands out a copy, and writing replaces the word for the C++ side as well. A script that sets a
// word before SDKManager::start() can lose it again, because readShell overwrites both words when
// the shell answers.
void bindSdk(ClassRegistry& classes) {
    // Each doc call describes the entry just before it, so a new entry belongs after the previous
    // entry's doc, not between the two. The quoted names are what scripts use, odd spelling
    // included; changing one breaks its callers without a compile error.
    classes.define<SDKManager>("SDKManager")
        .doc("The bridge to the publisher's SDK in the platform shell.")
        .base<Manager>()
        .staticProperty("currentChannel", &SDKManager::currentChannel,
                        &SDKManager::setCurrentChannel)
        .doc("The channel code read from the shell (0 without one).")
        .staticProperty(
            "accountChannel", [] { return SDKManager::accountChannel; },
            [](const std::string& word) { SDKManager::accountChannel = word; })
        .doc("The account channel word (\"pelloro\" unless the shell says otherwise).")
        .staticProperty(
            "moneyChannel", [] { return SDKManager::moneyChannel; },
            [](const std::string& word) { SDKManager::moneyChannel = word; })
        .doc("The payment channel word (\"default\" unless the shell says otherwise).")
        .method("DoGameEvent", &SDKManager::DoGameEvent)
        .doc("Passes a game event text to the shell (nothing without an Android shell).",
             {"eventStr"})
        .method("GetDeveiceUUID", &SDKManager::GetDeveiceUUID)
        .doc("The shell's device id; \"\" without an Android shell.")
        .method("GetDeveiceNotchScreenHeight", &SDKManager::GetDeveiceNotchScreenHeight)
        .doc(
            "The notch height in pixels; without an Android shell 38 on a 1125x2436 screen, "
            "else 0.")
        .method("OnGameSDKCallBack", &SDKManager::OnGameSDKCallBack)
        .doc(
            "Takes an SDK result: logged, and a JSON text goes to "
            "SDKClientCallback.SDKCallback unchanged.",
            {"callbackResult"});
}

// GetInstance hands scripts the address of the object that C++ code gets by reference, so both
// sides work on the same game centre and no copy is made. HandleScoreReported is bound like the
// other methods, so a script can call it directly too.
void bindGameCenter(ClassRegistry& classes) {
    classes.define<GameCenterManager>("GameCenterManager")
        .doc("The platform's game centre: sign-in, achievements and leaderboards.")
        .staticFunction("GetInstance", [] { return &GameCenterManager::GetInstance(); })
        .doc("The one game centre.")
        .method("Binding", &GameCenterManager::Binding)
        .doc("Signs the local player in; the id reaches GameCenterIdBack once the map exists.")
        .method("ReportProgress", &GameCenterManager::ReportProgress)
        .doc("Reports an achievement's progress when signed in.", {"achievementId", "progress"})
        .method("ShowAchievements", &GameCenterManager::ShowAchievements)
        .doc("Opens the achievements screen when signed in.")
        .method("ReportScore", &GameCenterManager::ReportScore)
        .doc("Reports a score to a leaderboard when signed in.", {"leaderboardId", "score"})
        .method("HandleScoreReported", &GameCenterManager::HandleScoreReported)
        .doc("Logs the outcome of a score report.", {"success"})
        .method("ShowLeaderboard", &GameCenterManager::ShowLeaderboard)
        .doc("Opens the leaderboard screen when signed in.");
}

// The names given to describe are plain strings that the compiler does not check against Fps, so a
// field renamed there has to be renamed here by hand. The member pointers given to property are
// checked. Note that profileInfo appears to scripts under another name, text.
void bindOverlay(ClassRegistry& classes) {
    classes.define<Fps>("Fps")
        .doc("The diagnostics overlay: frame rate and device facts over the frame.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("m_fontSize", "The base font size (scaled by the screen width / 840).")
        .describe("m_background", "The texture drawn behind the text, or nil.")
        .property("m_FPS", &Fps::m_FPS)
        .doc("The frame rate of the last frame.")
        .property("text", &Fps::profileInfo)
        .doc("The overlay's text of the last frame.");
}

// doRestart is bound by member pointer, so a changed signature in DownloadObbExample shows up here
// at compile time, while the parameter name in its doc is free text and must be kept in step by
// hand.
void bindExpansion(ClassRegistry& classes) {
    classes.define<DownloadObbExample>("DownloadObbExample")
        .doc("Starts the store's expansion-file download when the main file is missing.")
        .base<engine::Component>()
        .registeredFields()
        .doc("The address the desktop downloader fetches the main expansion file from.")
        .method("doRestart", &DownloadObbExample::doRestart)
        .doc("Asks the shell to restart the application after a delay.", {"delay"});
}

}  // namespace

void PlatformBindings::bind(engine::lua::State& state) {
    // Taken by reference, so all four helpers add to the registry that belongs to this state. A
    // new platform class needs its own helper and a call here.
    ClassRegistry& classes = state.classes();
    bindSdk(classes);
    bindGameCenter(classes);
    bindOverlay(classes);
    bindExpansion(classes);
}

}  // namespace city
