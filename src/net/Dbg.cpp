/*
 * Filters messages by a shared threshold, stamps them with the local time and hands them to the
 * engine log, where DEBUG and INFO both arrive as Info.
 */
#include "net/Dbg.h"

#include <fmt/format.h>

#include <chrono>
#include <ctime>

#include "engine/scene/Log.h"

namespace Mina {
namespace {

bool passes(DEBUGLEVEL level) {
    // Compares the enum's numbers: a message passes when its level is equal to or above
    // Dbg::debugLevel.
    return static_cast<int>(Dbg::debugLevel) <= static_cast<int>(level);
}

void emit(DEBUGLEVEL level, engine::log::Level logLevel, std::string_view s) {
    // Tested first, so a filtered message costs no time formatting.
    if (!passes(level)) return;
    engine::log::write(logLevel, Dbg::timePrefix() + std::string(s));
}

}  // namespace

std::string Dbg::timePrefix() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t seconds = system_clock::to_time_t(now);
    // The part below a second: 12345 ms gives 345.
    auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    // Fills a local struct rather than a shared one, so threads can log at once.
    localtime_r(&seconds, &local);
    return fmt::format("[{:04}-{:02}-{:02} {:02}:{:02}:{:02} {:03}] ", local.tm_year + 1900,
                       local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                       millis);
}

void Dbg::DEBUG_MSG(std::string_view s) {
    emit(DEBUGLEVEL::DEBUG, engine::log::Level::Info, s);
}

void Dbg::INFO_MSG(std::string_view s) {
    emit(DEBUGLEVEL::INFO, engine::log::Level::Info, s);
}

void Dbg::WARNING_MSG(std::string_view s) {
    emit(DEBUGLEVEL::WARNING, engine::log::Level::Warning, s);
}

void Dbg::ERROR_MSG(std::string_view s) {
    emit(DEBUGLEVEL::ERROR, engine::log::Level::Error, s);
}

}  // namespace Mina
