// The script surface of the city map; fields come from the type registry.
#include <string>

#include "engine/lua/Lua.h"
#include "map/FlagObj.h"
#include "map/HomeBuildingItem.h"
#include "map/MapBindings.h"
#include "map/MapObj.h"
#include "map/MapTypes.h"

namespace city {
namespace {

void bindMapObj(engine::lua::ClassRegistry& classes) {
    classes.define<MapObj>("mapObj")
        .doc("The root of a map template: day and night, the flag and the home building.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("nightObj", "The map's night overlay.")
        .describe("homeBuilding", "The container of the home building.")
        .describe("flag", "The map's flag object (with a flagObj).")
        .describe("isNight", "The last day/night state applied; kept without a night overlay.")
        .describe("homeBuildUrl", "The bundle address of the home building on show.")
        .method("SetDayOrNight", &MapObj::SetDayOrNight)
        .doc(
            "Shows the night overlay for night (true), switches car lights and the home "
            "building's images.",
            {"value"})
        .method("SetHomeBuilding", &MapObj::SetHomeBuilding)
        .doc("Loads and shows the home building at an address; one character or less removes it.",
             {"url"})
        .method("SetFlag", &MapObj::SetFlag)
        .doc("Gives the map's flag the cloth at an address.", {"url"})
        .method("SetFlagPole", &MapObj::SetFlagPole)
        .doc("Gives the map's flag the pole sprite at an address.", {"url"});
}

void bindHomeAndFlag(engine::lua::ClassRegistry& classes) {
    classes.define<HomeBuildingItem>("HomeBuildingItem")
        .doc("The player's home building: day and night images.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("dayObj", "The day image.")
        .describe("nightObj", "The night image.")
        .method("SetBuildToNight", &HomeBuildingItem::SetBuildToNight)
        .doc("Shows the night image for true, the day image for false.", {"value"});
    classes.define<FlagObj>("flagObj")
        .doc("A flag: cloth texture and pole sprite; only the latest pole request applies.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("sr", "The pole's sprite renderer.")
        .describe("srr", "The cloth's renderer.")
        .describe("mat", "The template material of the cloth.")
        .describe("poleUrl", "The address of the last pole sprite asked for.")
        .method("SetFlag", &FlagObj::SetFlag)
        .doc("Loads the cloth's material built on the template material; shows the pole.", {"url"})
        .method("SetFlagPole", &FlagObj::SetFlagPole)
        .doc("Shows the pole and loads its sprite; a stale answer is dropped.", {"url"});
}

}  // namespace

void MapBindings::bind(engine::lua::State& state) {
    registerMapTypes();
    bindHomeAndFlag(state.classes());
    bindMapObj(state.classes());
}

}  // namespace city
