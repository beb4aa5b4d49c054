/*
 * Formats a number of seconds as a clock-style string, dropping the fraction.
 */
#include "core/util/GlobalFunc.h"

#include <fmt/format.h>
#include <cmath>

namespace city {

std::string GlobalFunc::SecondToTime(double second) {
    // For 3725.9 this gives 1 hour, floor(125.9 / 60) = 2 minutes and trunc(5.9) = 5 seconds:
    // "01:02:05".
    const double hours = std::floor(second / 3600.0);
    const double minutes = std::floor((second - hours * 3600.0) / 60.0);
    const double seconds = std::trunc(std::fmod(second, 60.0));
    return fmt::format("{:02}:{:02}:{:02}", static_cast<long long>(hours),
                       static_cast<long long>(minutes), static_cast<long long>(seconds));
}

}  // namespace city
