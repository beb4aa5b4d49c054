/*
 * Formats a cell as text, such as "(3, -2)", for error messages.
 */
#include "sea/SeaCell.h"

namespace city {

std::string describeCell(const SeaCell& cell) {
    return "(" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")";
}

}  // namespace city
