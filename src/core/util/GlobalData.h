#pragma once

#include <string>

namespace city {

class GlobalData {
public:
    // "Idle" 0, "Walk" 1, "Run" 2, "Resist" 3, "None" 5, "Sleep" 6, "Awake" 7,
    // "Skill" 8; anything else 0.
    static int GetRoleState(const std::string& stateName);
};

}  // namespace city
