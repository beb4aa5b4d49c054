#pragma once

#include <optional>
#include <vector>

#include "platform/SocialService.h"

namespace city {

// One thing asked of a recording service: "progress", "score",
// "achievements" or "leaderboard", with its id and value.
struct SocialReport {
    std::string kind;
    std::string id;
    double progress = 0.0;
    std::int64_t score = 0;
    bool operator==(const SocialReport&) const = default;
};

// A social service that keeps every report. On the desktop it signs in the
// local player at once; the emulated Android shell's holds the sign-in until
// the shell answers (finishSignIn) and reports with the outcome it is given.
class RecordingSocialService : public SocialService {
public:
    enum class SignIn { Immediate, Held };

    RecordingSocialService(SignIn mode, LocalPlayer player);

    void authenticate(SignedIn done) override;
    bool authenticated() const override { return authenticated_; }
    void reportProgress(const std::string& achievementId, double progress, Reported done) override;
    void reportScore(const std::string& leaderboardId, std::int64_t score, Reported done) override;
    void showAchievements() override;
    void showLeaderboard() override;

    // Answers the held sign-in; false when none waits.
    bool finishSignIn(bool success);
    bool signInWaiting() const { return static_cast<bool>(waiting_); }
    void setReportOutcome(bool success) { reportsSucceed_ = success; }
    const std::vector<SocialReport>& reports() const { return reports_; }
    const LocalPlayer& player() const { return player_; }

private:
    SignIn mode_;
    LocalPlayer player_;
    SignedIn waiting_;
    bool authenticated_ = false;
    bool reportsSucceed_ = true;
    std::vector<SocialReport> reports_;
};

}  // namespace city
