#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace city {

// The signed-in player as the social service reports it.
struct LocalPlayer {
    std::string userName;
    std::string id;
    bool underage = false;
};

// The platform's social service: sign-in, achievements and leaderboards.
// Results arrive on the main thread.
class SocialService {
public:
    using SignedIn = std::function<void(bool success, const LocalPlayer& player)>;
    using Reported = std::function<void(bool success)>;

    virtual ~SocialService() = default;
    virtual void authenticate(SignedIn done) = 0;
    virtual bool authenticated() const = 0;
    virtual void reportProgress(const std::string& achievementId, double progress,
                                Reported done) = 0;
    virtual void reportScore(const std::string& leaderboardId, std::int64_t score,
                             Reported done) = 0;
    virtual void showAchievements() = 0;
    virtual void showLeaderboard() = 0;
};

}  // namespace city
