/*
 * Passes requests for sign-in, achievements and scores to a social service that is created on
 * first use or set from outside. Binding starts the sign-in, and its result arrives in signedIn,
 * which logs it and hands the player's id to the touch dispatcher. Reports and screens first ask
 * the service whether a player is signed in, and are dropped without a message when none is.
 */
#include "platform/GameCenterManager.h"

#include <atomic>

#include "engine/device/Device.h"
#include "engine/scene/Log.h"
#include "engine/scene/SceneObject.h"
#include "platform/RecordingSocialService.h"
#include "script/LuaTouchDispatcher.h"

namespace city {
namespace {

// On Android the sign-in is held until finishSignIn is called; elsewhere it succeeds at once. A
// device with no identifier signs in as "local".
std::unique_ptr<SocialService> platformService() {
    using engine::device::Device;
    if (Device::isAndroid()) {
        return std::make_unique<RecordingSocialService>(RecordingSocialService::SignIn::Held,
                                                        LocalPlayer{"Android player", "A1", false});
    }
    const std::string id = Device::uniqueIdentifier();
    return std::make_unique<RecordingSocialService>(
        RecordingSocialService::SignIn::Immediate,
        LocalPlayer{Device::deviceName(), id.empty() ? "local" : id, false});
}

}  // namespace

std::mutex GameCenterManager::lock_;
std::unique_ptr<GameCenterManager> GameCenterManager::instance_;

GameCenterManager& GameCenterManager::GetInstance() {
    // Fast path without the mutex: the acquire load pairs with the release store below, so a
    // thread that sees the pointer also sees the finished object. Threads that get past it
    // together queue on lock_, and the later ones find instance_ already set.
    static std::atomic<GameCenterManager*> made{nullptr};
    if (GameCenterManager* ready = made.load(std::memory_order_acquire)) return *ready;
    std::lock_guard guard(lock_);
    if (!instance_) instance_ = std::make_unique<GameCenterManager>(Key{});
    made.store(instance_.get(), std::memory_order_release);
    return *instance_;
}

SocialService& GameCenterManager::service() {
    if (!service_) service_ = platformService();
    return *service_;
}

void GameCenterManager::setService(std::unique_ptr<SocialService> service) {
    // A null service makes the next service() call fall back to the platform's.
    service_ = std::move(service);
}

void GameCenterManager::reset() {
    service_.reset();
    touchDispatcher_ = {};
}

void GameCenterManager::Binding() {
    // A service in Immediate mode runs this callback before authenticate returns.
    service().authenticate(
        [this](bool success, const LocalPlayer& player) { signedIn(success, player); });
}

void GameCenterManager::signedIn(bool success, const LocalPlayer& player) {
    if (!success) {
        engine::log::info("Authentication failed");
        return;
    }
    engine::log::info("Authentication successful");
    engine::log::info("Username: " + player.userName + "\nUser ID: " + player.id +
                      "\nIsUnderage: " + (player.underage ? "true" : "false"));
    // Looked up only while nothing is cached. If the map root is missing, the id is not passed on
    // and the next sign-in tries again.
    if (!touchDispatcher_ && engine::SceneObject::find(LuaTouchDispatcher::kMapRootPath)) {
        if (LuaTouchDispatcher* found = LuaTouchDispatcher::GetTouchDispacher())
            touchDispatcher_ = engine::Ref<LuaTouchDispatcher>(found);
    }
    if (LuaTouchDispatcher* dispatcher = touchDispatcher_.get())
        dispatcher->dospaterGameCenterId(player.id);
}

bool GameCenterManager::signedIn() {
    // Asking creates the platform's service if none is set yet.
    return service().authenticated();
}

void GameCenterManager::ReportProgress(const std::string& achievementId, double progress) {
    if (!signedIn()) return;
    service().reportProgress(achievementId, progress, [](bool success) {
        engine::log::info(std::string("*** HandleProgressReported: success = ") +
                          (success ? "true" : "false"));
    });
}

void GameCenterManager::ShowAchievements() {
    if (signedIn()) service().showAchievements();
}

void GameCenterManager::ReportScore(const std::string& leaderboardId, std::int64_t score) {
    if (!signedIn()) return;
    service().reportScore(leaderboardId, score,
                          [this](bool success) { HandleScoreReported(success); });
}

void GameCenterManager::HandleScoreReported(bool success) {
    engine::log::info(std::string("*** HandleScoreReported: success = ") +
                      (success ? "true" : "false"));
}

void GameCenterManager::ShowLeaderboard() {
    if (signedIn()) service().showLeaderboard();
}

}  // namespace city
