/*
 * Gives a DisType its name; any value but Exception reads "Disconnect".
 */
#include "net/Protocal.h"

namespace city {

const char* disTypeName(DisType type) {
    return type == DisType::Exception ? "Exception" : "Disconnect";
}

}  // namespace city
