#pragma once

#include <string>

namespace city {

class GlobalFunc {
public:
    // "HH:MM:SS"; hours may run past two digits.
    static std::string SecondToTime(double second);
};

}  // namespace city
