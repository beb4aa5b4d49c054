/*
 * Turns a role state name into its number by a linear search of a small fixed table.
 */
#include "core/util/GlobalData.h"

#include <string_view>
#include <utility>

namespace city {

int GlobalData::GetRoleState(const std::string& stateName) {
    static constexpr std::pair<std::string_view, int> kStates[] = {
        {"Idle", 0}, {"Walk", 1},  {"Run", 2},   {"Resist", 3},
        {"None", 5}, {"Sleep", 6}, {"Awake", 7}, {"Skill", 8},
    };
    for (const auto& [name, state] : kStates)
        if (name == stateName) return state;
    // The match is case-sensitive, so "walk" lands here and looks the same as "Idle".
    return 0;
}

}  // namespace city
