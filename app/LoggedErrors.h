#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/scene/Log.h"

namespace city::app {

// Counts the error lines the log takes while this sink is on it, keeping the
// first: a bounded run is a check, and a bundle that cannot be opened or a
// routine that failed in native code fails it as a script error does.
class LoggedErrors : public engine::log::Sink {
public:
    static constexpr std::size_t kFirstLength = 300;

    void write(engine::log::Level level, std::string_view text) override;
    std::size_t count() const;
    // Its first line, at most kFirstLength bytes.
    std::string first() const;

private:
    // Lines are written from worker threads too.
    mutable std::mutex mutex_;
    std::size_t count_ = 0;
    std::string first_;
};

}  // namespace city::app
