#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "engine/scene/Ref.h"
#include "platform/SocialService.h"

namespace city {

class LuaTouchDispatcher;

// The platform's game centre for scripts: sign-in, achievements and
// leaderboards. The signed-in player's id reaches scripts through the touch
// dispatcher ("GameCenterIdBack"), only once the city map root exists.
class GameCenterManager {
public:
    static GameCenterManager& GetInstance();

    void Binding();
    void ReportProgress(const std::string& achievementId, double progress);
    void ShowAchievements();
    void ReportScore(const std::string& leaderboardId, std::int64_t score);
    void HandleScoreReported(bool success);
    void ShowLeaderboard();

    // The service in use: the one set, else the platform's (a recording one).
    SocialService& service();
    void setService(std::unique_ptr<SocialService> service);
    // Forgets the service and the cached dispatcher (a new session).
    void reset();

private:
    // Only GetInstance makes one.
    struct Key {};

public:
    explicit GameCenterManager(Key) {}

private:
    void signedIn(bool success, const LocalPlayer& player);
    bool signedIn();

    static std::mutex lock_;
    static std::unique_ptr<GameCenterManager> instance_;

    std::unique_ptr<SocialService> service_;
    engine::Ref<LuaTouchDispatcher> touchDispatcher_;
};

}  // namespace city
