#include "LoggedErrors.h"

#include <algorithm>

namespace city::app {

void LoggedErrors::write(engine::log::Level level, std::string_view text) {
    if (level != engine::log::Level::Error) return;
    std::lock_guard lock(mutex_);
    // Its first line is enough to name it; the log file has the rest.
    if (count_++ == 0) first_ = text.substr(0, std::min(text.find('\n'), kFirstLength));
}

std::size_t LoggedErrors::count() const {
    std::lock_guard lock(mutex_);
    return count_;
}

std::string LoggedErrors::first() const {
    std::lock_guard lock(mutex_);
    return first_;
}

}  // namespace city::app
