/*
 * Shows the night object or the day object; either may be unset.
 */
#include "map/HomeBuildingItem.h"

namespace city {

void HomeBuildingItem::SetBuildToNight(bool value) {
    if (dayObj) dayObj->setActive(!value);
    if (nightObj) nightObj->setActive(value);
}

}  // namespace city
