/*
 * Acts as a social service by keeping a list of the reports and screens asked for, and by signing
 * in at once or when finishSignIn is called.
 */
#include "platform/RecordingSocialService.h"

#include <utility>

namespace city {

RecordingSocialService::RecordingSocialService(SignIn mode, LocalPlayer player)
    : mode_(mode), player_(std::move(player)) {}

void RecordingSocialService::authenticate(SignedIn done) {
    // A second call before the first has finished replaces its callback, which then never runs.
    waiting_ = std::move(done);
    if (mode_ == SignIn::Immediate) finishSignIn(true);
}

bool RecordingSocialService::finishSignIn(bool success) {
    if (!waiting_) return false;
    // Emptied before the callback runs, so a new authenticate call made inside it is not lost.
    SignedIn done = std::exchange(waiting_, nullptr);
    // Set first, so the callback already sees the new state.
    authenticated_ = success;
    if (done) done(success, player_);
    return true;
}

void RecordingSocialService::reportProgress(const std::string& achievementId, double progress,
                                            Reported done) {
    reports_.push_back({"progress", achievementId, progress, 0});
    if (done) done(reportsSucceed_);
}

void RecordingSocialService::reportScore(const std::string& leaderboardId, std::int64_t score,
                                         Reported done) {
    reports_.push_back({"score", leaderboardId, 0.0, score});
    if (done) done(reportsSucceed_);
}

void RecordingSocialService::showAchievements() {
    reports_.push_back({"achievements", {}, 0.0, 0});
}

void RecordingSocialService::showLeaderboard() {
    reports_.push_back({"leaderboard", {}, 0.0, 0});
}

}  // namespace city
