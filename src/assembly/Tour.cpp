/*
 * Hands out numbered picture paths for a tour and keeps at most one request pending. shot() stores
 * the path, and takeShot() collects and clears it, which makes room for the next. begin() and
 * end() both reset the whole state.
 */
#include "assembly/Tour.h"

#include <cstdio>
#include <stdexcept>

namespace city {
namespace {

constexpr size_t kMaxName = 40;

bool validName(const std::string& name) {
    if (name.empty() || name.size() > kMaxName) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return false;
    return true;
}

}  // namespace

Tour& Tour::instance() {
    static Tour tour;
    return tour;
}

void Tour::begin(std::filesystem::path folder) {
    *this = Tour();
    active_ = true;
    folder_ = std::move(folder);
}

void Tour::end() {
    *this = Tour();
}

std::string Tour::shot(const std::string& name) {
    if (!active_) throw std::invalid_argument("Tour.Shot: no tour is running");
    if (!validName(name))
        throw std::invalid_argument("Tour.Shot: '" + name +
                                    "' is not a stop name (1 to 40 of a-z, 0-9 and '-')");
    if (pending_) throw std::invalid_argument("Tour.Shot: one picture per frame");
    char number[16];
    // Counts up before printing, so the first stop "harbour" becomes "01-harbour.png".
    std::snprintf(number, sizeof number, "%02d-", ++shots_);
    pending_ = folder_ / (number + name + ".png");
    return pending_->string();
}

std::optional<std::filesystem::path> Tour::takeShot() {
    auto shot = std::move(pending_);
    // A moved-from optional still holds a value; without the reset shot() would keep refusing.
    pending_.reset();
    return shot;
}

bool Tour::takeHold() {
    // Reading clears the flag, so one hold is reported once.
    const bool held = held_;
    held_ = false;
    return held;
}

}  // namespace city
