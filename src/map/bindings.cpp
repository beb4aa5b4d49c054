// The script surface of the city map; fields come from the type registry.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/lua/Lua.h"
#include "engine/tween/Tween.h"
#include "map/BuildingItem.h"
#include "map/CameraForMap.h"
#include "map/CameraResolutionController.h"
#include "map/DepartmentArea.h"
#include "map/Fireworks.h"
#include "map/FireworksManager.h"
#include "map/FlagObj.h"
#include "map/HomeBuildingItem.h"
#include "map/LoopMap.h"
#include "map/MainRay.h"
#include "map/MapBindings.h"
#include "map/MapItem.h"
#include "map/MapMgr.h"
#include "map/MapObj.h"
#include "map/MapTypes.h"
#include "map/SecMgr.h"

namespace city {
namespace {

using TweenPtr = std::shared_ptr<engine::tween::Tween>;

// registeredFields brings in the fields that registerMapTypes put in the type registry, so this
// table adds descriptions and methods instead of naming members again. Each describe must use the
// registered string, such as "nightObj". A new field needs its registry entry first and its
// description here second.
void bindMapObj(engine::lua::ClassRegistry& classes) {
    // These methods act on one map. MapMgr offers SetFlag, SetFlagPole and SetHomeBuilding under
    // the same names for every map object below it, and its day/night call takes an int where
    // SetDayOrNight takes a bool.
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

// mapObj drives both of these components: it finds HomeBuildingItem below its homeBuilding
// container and flagObj on its flag object. A script may also call them directly, but that
// bypasses mapObj, whose own method is what updates isNight.
void bindHomeAndFlag(engine::lua::ClassRegistry& classes) {
    // mapObj calls SetBuildToNight on each day/night switch and again when it places a new home
    // building, so a state set here by hand can be replaced by either.
    classes.define<HomeBuildingItem>("HomeBuildingItem")
        .doc("The player's home building: day and night images.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("dayObj", "The day image.")
        .describe("nightObj", "The night image.")
        .method("SetBuildToNight", &HomeBuildingItem::SetBuildToNight)
        .doc("Shows the night image for true, the day image for false.", {"value"});
    // Scripts know the class by the string "flagObj", as the type registry does, while the C++
    // type is FlagObj. Cloth and pole are separate requests, so changing a whole flag takes both
    // calls.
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

// The strings keep the members' spelling, such as "buildingEffext", "defultColor" and
// "SetToNomalPolygon". Scripts and the type registry use the same strings, so a spelling changed
// in one place breaks lookups in the others.
void bindBuilding(engine::lua::ClassRegistry& classes) {
    // The day/night and flag calls look like those of HomeBuildingItem and flagObj, but the class
    // is separate: mapObj's SetDayOrNight looks for a HomeBuildingItem, not for a BuildingItem, so
    // buildings need their own SetBuildToNight call.
    classes.define<BuildingItem>("BuildingItem")
        .doc(
            "A building: floors or a single piece, tint, day and night images, flag, "
            "construction effect and tap tests.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("buildingEffext", "The construction effect, shown on demand.")
        .describe("shopBuilding", "The single piece; when set the building has no floors.")
        .describe("building_bottom", "The ground floor of a floored building.")
        .describe("building_middle", "Kept for scripts; the building does not use it.")
        .describe("building_roof", "The roof of a floored building.")
        .describe("dayObj", "The day image.")
        .describe("nightObj", "The night image.")
        .describe("flag", "The building's flag.")
        .describe("buildingPolygon", "Alternative hit areas; the last is never switched off.")
        .describe("polygon", "The hit area in use.")
        .describe("box", "The secondary hit area of a single-piece building.")
        .describe("checkPoint", "The world point of the last tap test.")
        .describe("orgVector", "The local position of the piece or ground floor at start.")
        .describe("buildingObjs", "The parts tinted and moved together.")
        .describe("middleHeight", "The height of one middle floor in world units.")
        .describe("middleNum", "How many middle floors to keep (fixed at start).")
        .describe("maxMiddleNum", "How many middle floors the template holds.")
        .describe("isCenter", "Whether the building is shown centred on its origin.")
        .describe("defultColor", "The tint applied at start, as an HTML colour string.")
        .describe("daySprite", "The renderer of the day image.")
        .describe("nightSprite", "The renderer of the night image.")
        .method("SetColor", &BuildingItem::SetColor)
        .doc(
            "Tints every sprite of the parts; a string that does not parse gives transparent "
            "black.",
            {"colorString"})
        .method("SetToCenterPos", &BuildingItem::SetToCenterPos)
        .doc("Shows the building centred on its origin or at its template position.", {"isCenter"})
        .method("Isclick", &BuildingItem::Isclick)
        .doc("True when the screen point (pixels) falls on the building's hit areas.", {"pos"})
        .method("IsClickBox", &BuildingItem::IsClickBox)
        .doc("True when the screen point (pixels) falls in the box alone.", {"pos"})
        .method("SetShopLv", &BuildingItem::SetShopLv)
        .doc("Sets the middle floors to keep (at most maxMiddleNum); call before it starts.",
             {"middleNum"})
        .method("SetBuildEffect", &BuildingItem::SetBuildEffect)
        .doc("Shows or hides the construction effect.", {"value"})
        .method("SetBuildToNight", &BuildingItem::SetBuildToNight)
        .doc("Shows the night image for true, the day image for false.", {"value"})
        .method("SetFlag", &BuildingItem::SetFlag)
        .doc("Shows the flag and gives it the cloth at an address.", {"url"})
        .method("SetFlagPole", &BuildingItem::SetFlagPole)
        .doc("Shows the flag and gives it the pole sprite at an address.", {"url"})
        .method("SetFlagShow", &BuildingItem::SetFlagShow)
        .doc("Shows or hides the flag.", {"value"})
        .method("SetToNomalPolygon", &BuildingItem::SetToNomalPolygon)
        .doc("Returns a single piece to its own hit area.")
        .method("ResetPolygon", &BuildingItem::ResetPolygon)
        .doc("Chooses an alternative hit area by index; other values return to the normal one.",
             {"value"});
}

// DepartmentArea and MainRay have no registered fields, so their tables leave out registeredFields
// and offer properties instead. The other two combine registered fields with methods.
void bindMarkers(engine::lua::ClassRegistry& classes) {
    // The hit area appears twice, as the registered field "polygon" and as the property "Polygon";
    // both reach the same member. _mainView and _panel have a getter and no setter, so scripts can
    // read but not replace them. Their getters unwrap a Ref to a raw pointer, and null reaches the
    // script as nil. The press and release go through lambdas that return the common TweenPtr; the
    // conversion shares ownership and keeps a null tween null.
    classes.define<MapItem>("mapItem")
        .doc("A map marker showing a UI button in the world.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("polygon", "The hit area.")
        .describe("initScale", "The button's scale at start.")
        .describe("upAniTime", "Seconds of the release animation.")
        .describe("downAniTime", "Seconds of the press animation.")
        .describe("upScaleRate", "Scale factor after release.")
        .describe("downScaleRate", "Scale factor while pressed.")
        .describe("checkPoint", "The world point of the last tap test.")
        .property(
            "Polygon", [](const MapItem& m) { return m.polygon.get(); },
            [](MapItem& m, engine::PolygonCollider* p) { m.polygon = p; })
        .doc("The hit area.")
        .property("_mainView", [](const MapItem& m) { return m._mainView.get(); })
        .doc("The button shown by the marker's panel, once found; nil before.")
        .property("_panel", [](const MapItem& m) { return m._panel.get(); })
        .doc("The world panel under the child \"UIPanel\", once found; nil before.")
        .method("getComponent", &MapItem::getComponent)
        .doc("The marker's UI button, or nil.")
        .method("setSortingOrder", &MapItem::setSortingOrder)
        .doc("Sets the panel's draw order at once.", {"order"})
        .method("GetSortingOrder", &MapItem::GetSortingOrder)
        .doc("The panel's draw order; 0 without a panel.")
        .method("Isclick", &MapItem::Isclick)
        .doc("True when the screen point (pixels) falls in the hit area.", {"pos"})
        .method("DoDownAni", [](MapItem& m) -> TweenPtr { return m.DoDownAni(); })
        .doc("Shrinks the button to the pressed scale; the tween, or nil without a button.")
        .method("DoUpAni", [](MapItem& m) -> TweenPtr { return m.DoUpAni(); })
        .doc("Returns the button to the released scale; the tween, or nil without a button.")
        .method("DoClickAni", &MapItem::DoClickAni)
        .doc("Plays the press, then the release.");
    // The id has no setter because it is derived from the parent's name: a parent named "12" gives
    // 12, and a name that is no integer gives nil.
    classes.define<DepartmentArea>("DepartmentArea")
        .doc(
            "A clickable area: raises \"OnClickDepartmentArea\" with its parent's name as id "
            "every frame a touch is down, held or lifted on it.")
        .base<engine::SwitchableComponent>()
        .property("areaId", [](const DepartmentArea& a) { return a.areaId(); })
        .doc("The id (the parent's name as a decimal integer), or nil.");
    // DoDownAni and DoUpAni return a Vector3Tween in C++; the lambdas convert it to the base
    // Tween, so all three animations give scripts the same kind of handle. To wait for a whole
    // press, use the one from DoClickAni, since the press tween ends before the release begins.
    // DoVisibleAni takes a duration that the method ignores, and the "2 seconds" in its text
    // repeats kFadeSeconds, so the two must change together.
    classes.define<SecMgr>("SecMgr")
        .doc(
            "A map section overlay in the UI camera's space: tap test, press animation, tint, "
            "fade.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("checkPoint", "The world point of the last tap test.")
        .describe("initScale", "The local scale at start.")
        .describe("upAniTime", "Seconds of the release animation.")
        .describe("downAniTime", "Seconds of the press animation.")
        .describe("upScaleRate", "Scale factor after release.")
        .describe("downScaleRate", "Scale factor while pressed.")
        .method("Isclick", &SecMgr::Isclick)
        .doc(
            "True when the screen point (pixels), seen by the stage camera, falls on a polygon "
            "of the section.",
            {"clickScreenPos"})
        .method("DoDownAni", [](SecMgr& s) -> TweenPtr { return s.DoDownAni(); })
        .doc("Shrinks the section to the pressed scale.")
        .method("DoUpAni", [](SecMgr& s) -> TweenPtr { return s.DoUpAni(); })
        .doc("Returns the section to the released scale.")
        .method("DoClickAni", [](SecMgr& s) -> TweenPtr { return s.DoClickAni(); })
        .doc("Plays press and release; the tween completes when both are over.")
        .method("DoVisibleAni", &SecMgr::DoVisibleAni)
        .doc("Fades every sprite to the alpha (clamped to 0..1) over 2 seconds.",
             {"endValue", "duration"})
        .method("SetColor", &SecMgr::SetColor)
        .doc(
            "Tints the sprites' materials; a string that does not parse gives transparent "
            "black.",
            {"colorString"});
    // The title has no setter and the table has no methods, so scripts can look at the component
    // but not drive it from here.
    classes.define<MainRay>("MainRay")
        .doc("Logs the title of the button \"n0\" of the world UI panel released on.")
        .base<engine::SwitchableComponent>()
        .property("lastTitle", &MainRay::lastTitle)
        .doc("The title logged last.");
}

void bindDecoration(engine::lua::ClassRegistry& classes) {
    // There are no methods; scripts tune the tiles through the registered fields. With mapWidth 20
    // and mapHeight 10, the two-by-two block covers 40 by 20 world units.
    classes.define<LoopMap>("LoopMap")
        .doc("Keeps four background tiles as a two-by-two block around its object.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("baseMaps", "The four tiles; any other count leaves them alone.")
        .describe("mapWidth", "Tile width in world units.")
        .describe("mapHeight", "Tile height in world units.")
        .describe("vec", "Scratch position; its z is given to the tiles.");
    // The type registry holds methods but no fields for this class, hence no registeredFields. A
    // script that calls OnFireOver by hand must pass this firework's own instance id, or the state
    // stays as it is.
    classes.define<Fireworks>("Fireworks")
        .doc("A firework: fires on demand, back to idle at the end of its clip.")
        .base<engine::SwitchableComponent>()
        .property("fireAnimator", &Fireworks::fireAnimator)
        .doc("The animator on the same object.")
        .method("DoFire", &Fireworks::DoFire)
        .doc("Sets the animator's \"state\" to 1 (firing).")
        .method("OnFireOver", &Fireworks::OnFireOver)
        .doc("Back to \"state\" 0 when the id is this firework's own.", {"instanceID"});
    // PlayFireworksGroup is one tick, not a start button: an extra call from a script moves the
    // cycle on by one step. With three groups, currentIndex passes through 0, 1 and 2 before the
    // rest begins, and count then measures that rest.
    classes.define<FireworksManager>("FireworksManager")
        .doc("Fires its groups one per interval, then rests, round and round.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("fireworksesGroup", "The groups in firing order.")
        .describe("groupInterval", "Seconds between two group firings.")
        .describe("totleInterval", "Seconds of rest after the last group.")
        .describe("count", "Seconds of rest elapsed.")
        .describe("currentIndex", "The next group to fire.")
        .describe("bRest", "True while groups are being fired, false during the rest.")
        .method("PlayFireworksGroup", &FireworksManager::PlayFireworksGroup)
        .doc("The timer's tick: fires the next group, or starts the rest after the last.");
}

// MapConfig is a plain record, not a component: it has no base and no registry entry, so its
// members are named here one by one. The constructor lets scripts build a record, fill it in and
// hand it to CameraForMap.SetNowMapConfig or assign it to MapMgr.nowMapConfig.
void bindMapConfig(engine::lua::ClassRegistry& classes) {
    // Scales are half-heights, so a scale of 5 shows 10 world units from bottom to top. As the map
    // is centred on the origin, a mapWidth of 40 reaches from -20 to 20.
    classes.define<MapConfig>("MapConfig")
        .doc("What a city map is: its template, size and camera sizes.")
        .constructor<>()
        .doc("An empty record.")
        .field("url", &MapConfig::url)
        .doc("The bundle address of the map template.")
        .field("mapWidth", &MapConfig::mapWidth)
        .doc("The map's world width; it is centred on the origin.")
        .field("mapHeight", &MapConfig::mapHeight)
        .doc("The map's world height.")
        .field("minScale", &MapConfig::minScale)
        .doc("The smallest camera half-height at rest.")
        .field("maxScale", &MapConfig::maxScale)
        .doc("The largest camera half-height at rest.")
        .field("minScaleExtremity", &MapConfig::minScaleExtremity)
        .doc("Kept with the record; the camera keeps its own pinch limits.")
        .field("maxScaleExtremity", &MapConfig::maxScaleExtremity)
        .doc("Kept with the record; the camera keeps its own pinch limits.")
        .field("defaultScale", &MapConfig::defaultScale)
        .doc("The camera half-height the map opens at.");
}

// Scripts get three kinds of call: loading a field, relaying to the map objects and working on the
// sea map. The three loads return nothing, so work that needs the new field should wait for
// OnSetMapFinished. From AddNpcObjToMap, true means that there is a sea map, not that the marker
// is already in place. SetNowMap takes mapHeight before mapWidth, the reverse of the MapConfig
// table; both are floats, so swapping them raises no error.
void bindMapMgr(engine::lua::ClassRegistry& classes) {
    // nowMapConfig is not in the type registry and gets its own property. Its getter returns by
    // value: changing minScale on the record read alters that copy alone, and the script must
    // assign the record back. Assigning stores the record and loads no map. inst asks
    // MapMgr::inst() when read, so it follows a manager that wakes later. The 2 units and 1.5 s in
    // SetNowMap's text repeat kOpeningZoom and kOpeningSeconds and must change with them.
    classes.define<MapMgr>("MapMgr")
        .doc("The playing field on show, its camera rigs and the relays to its map objects.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("mapCamera", "The root of the city camera rig.")
        .describe("seaCamera", "The root of the sea camera rig.")
        .describe("racingCamera", "The root of the racing camera rig.")
        .describe("nowMapIndex", "The city map on show (mapId - 1); -1 for the sea or the race.")
        .describe("dayorNight", "1 is night, any other value day; applied to every new field.")
        .staticProperty("inst", [] { return MapMgr::inst(); })
        .doc("The map manager, or nil.")
        .property(
            "nowMapConfig", [](const MapMgr& m) { return m.nowMapConfig; },
            [](MapMgr& m, const MapConfig& config) { m.nowMapConfig = config; })
        .doc("The record of the city map on show (a copy).")
        .method("SetNowMap", &MapMgr::SetNowMap)
        .doc(
            "Shows city map number mapId (from 1): the old field goes at once, the camera "
            "opens "
            "2 units zoomed in and eases to defaultScale in 1.5 s.",
            {"mapId", "mapHeight", "mapWidth", "url", "minScale", "maxScale", "minScaleExtremity",
             "maxScaleExtremity", "defaultScale"})
        .method("LoadSeaMap", &MapMgr::LoadSeaMap)
        .doc(
            "Shows the sea map once its template arrives; the ship sails moveSpeed units a "
            "second.",
            {"url", "moveSpeed"})
        .method("LoadRacingMap", &MapMgr::LoadRacingMap)
        .doc("Shows the racing template url1 once it arrives and hands url2 to its track.",
             {"url1", "url2"})
        .method("SetRacingMapCamera", &MapMgr::SetRacingMapCamera)
        .doc(
            "Switches to the racing rig, raises OnSetMapFinished and returns its camera, or "
            "nil.")
        .method("DispaterOnSetMapFinished", &MapMgr::DispaterOnSetMapFinished)
        .doc("Raises OnSetMapFinished with the map on show and the given map type.", {"mapType"})
        .method("SetMapToNight", &MapMgr::SetMapToNight)
        .doc("Stores and applies day or night to every map object; only 1 is night.", {"value"})
        .method("SetFlag", &MapMgr::SetFlag)
        .doc("Gives every map object the flag at an address.", {"url"})
        .method("SetFlagPole", &MapMgr::SetFlagPole)
        .doc("Gives every map object the flag-pole sprite at an address.", {"url"})
        .method("SetHomeBuilding", &MapMgr::SetHomeBuilding)
        .doc("Gives every map object the home building at an address.", {"url"})
        .method("AddNpcObjToMap", &MapMgr::AddNpcObjToMap)
        .doc(
            "Places an NPC marker on the sea map once its template arrives; false without a "
            "sea "
            "map.",
            {"x", "y", "url", "keyId", "name", "hasOpen"})
        .method("DelNpcObjToMap", &MapMgr::DelNpcObjToMap)
        .doc("Removes the sea NPC marker with that id; false when there is none.", {"keyId"})
        .method("ChangeNpcObjToMap", &MapMgr::ChangeNpcObjToMap)
        .doc("Opens or closes the sea NPC marker with that id; false when there is none.",
             {"keyId", "hasOpen"})
        .method("AddStopMovePos", &MapMgr::AddStopMovePos)
        .doc("Adds a stop position on the sea map; false without one.", {"x", "y", "npcId"})
        .method("RemoveStopMovePos", &MapMgr::RemoveStopMovePos)
        .doc("Removes a stop position from the sea map; false without one.", {"npcId"})
        .method("AddMarkPos", &MapMgr::AddMarkPos)
        .doc("Blocks a cell of the sea map.", {"x", "y"})
        .method("CleareObstacle", &MapMgr::CleareObstacle)
        .doc("Unblocks every cell of the sea map.")
        .method("ShowRandomEvent", &MapMgr::ShowRandomEvent)
        .doc("Shows one random event of the sea map.", {"index"});
}

// Methods that scripts may call with fewer arguments go through lambdas with std::optional
// parameters, because a bound member pointer carries no default arguments. A size that is left out
// or nil becomes 0, which stands for the current size.
void bindCameraForMap(engine::lua::ClassRegistry& classes) {
    // isMove is a static member, so turning it off stops panning on every CameraForMap, not on
    // one; whoever clears it must set it again. bMapMoving has a getter alone, so a script can
    // watch a glide but not end it by writing the flag.
    classes.define<CameraForMap>("CameraForMap")
        .doc(
            "The city camera: pan with flick, pinch zoom, the view kept on the map, taps "
            "reported.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("mapWidth", "The map's width in world units.")
        .describe("mapHeight", "The map's height in world units.")
        .describe("minScale", "The smallest size at rest.")
        .describe("maxScale", "The largest size at rest.")
        .describe("minScaleExtremity", "The smallest size while pinching.")
        .describe("maxScaleExtremity", "The largest size while pinching.")
        .describe("rate", "The flick divisor: pixels per second per unit of inertia.")
        .describe("scrollTime", "Seconds a flick glides.")
        .describe("soundInterval", "Kept for scripts.")
        .staticProperty(
            "isMove", [] { return CameraForMap::isMove; },
            [](bool move) { CameraForMap::isMove = move; })
        .doc("False: pans are ignored.")
        .property("bMapMoving", [](const CameraForMap& c) { return c.bMapMoving; })
        .doc("True while a flick glides.")
        .method("SetNowMapConfig", &CameraForMap::SetNowMapConfig)
        .doc("Takes the map's size and resting sizes from a map record.", {"config"})
        .method("GetBoundaryArray",
                [](const CameraForMap& c) -> std::optional<std::vector<float>> {
                    // An empty array means that no limits are stored yet. The script gets nil
                    // instead of an empty list, so one nil test is enough before it reads the four
                    // numbers.
                    if (c.GetBoundaryArray().empty()) return std::nullopt;
                    // Copied into the optional, so changing the list in a script leaves the
                    // camera's limits alone.
                    return c.GetBoundaryArray();
                })
        .doc("The stored limits of the camera centre (left, right, bottom, top), or nil.")
        .method("GetSuitablePos",
                [](CameraForMap& c, const glm::vec3& pos, std::optional<float> size) {
                    // A size lets a script ask ahead of a zoom: passing 6 gives the position that
                    // fits at half-height 6, while leaving it out asks for the present size.
                    return c.GetSuitablePos(pos, size.value_or(0.0f));
                })
        .doc("The position kept inside the map for a size (0 or nil: the current one).",
             {"pos", "orthographicSize"})
        .method("HandleBoundaryAndPosImmediately",
                [](CameraForMap& c, std::optional<float> size) {
                    // No routine is involved, so the limits and the position are in place by the
                    // script's next line.
                    c.HandleBoundaryAndPosImmediately(size.value_or(0.0f));
                })
        .doc("Stores the limits for a size and moves the camera inside them at once.",
             {"orthographicSize"})
        .method("HandleBoundaryAndPos",
                [](CameraForMap& c, std::optional<float> size, std::optional<float> aniTime,
                   std::optional<float> wait, engine::Component* owner) {
                    // Both choices bind to a Component reference, so either can start the routine.
                    // To name an owner, a script must fill the earlier places, with nil where the
                    // default will do.
                    engine::Component& runner = owner ? *owner : c;
                    // Missing numbers become 0: HandleBoundaryAndPos(nil, 0.5) passes size 0,
                    // aniTime 0.5 and wait 0, and runs on the camera. The lambda returns nothing,
                    // so the script gets no handle to the routine it started.
                    runner.startRoutine(c.HandleBoundaryAndPos(
                        size.value_or(0.0f), aniTime.value_or(0.0f), wait.value_or(0.0f)));
                })
        .doc(
            "After waitSeconds, stores the limits for a size and moves inside them over "
            "aniTime; "
            "runs on owner (default: the camera).",
            {"orthographicSize", "aniTime", "waitSeconds", "owner"})
        .method("OrthographicCameraOptionChanged", &CameraForMap::OrthographicCameraOptionChanged)
        .doc("Switches the camera between orthographic (true) and perspective.", {"orthographic"})
        .method("GetTriggerSection", &CameraForMap::GetTriggerSection)
        .doc("The disaster sections in view, nearest first, joined by \",\"; \"-1\" for none.");
    // The factor is the value to set; width and height follow from it and have no setters. A
    // factor of 0.5 turns a 1920 by 1080 camera into a 960 by 540 image, a quarter of the pixels.
    classes.define<CameraResolutionController>("CameraResolutionController")
        .doc(
            "Renders its camera at a reduced resolution and scales the picture up to the "
            "screen.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("m_RTScaleFactor",
                  "The image's size as a share of the camera's (0 to 2; 1: off).")
        .property("m_renderTargetWidth",
                  [](const CameraResolutionController& c) { return c.m_renderTargetWidth; })
        .doc("The reduced image's width in pixels.")
        .property("m_renderTargetHeight",
                  [](const CameraResolutionController& c) { return c.m_renderTargetHeight; })
        .doc("The reduced image's height in pixels.");
}

}  // namespace

// The types are registered before any class is defined, because registeredFields draws on the type
// registry and the descriptions refer to what it finds there. registerMapTypes does its work once,
// while the tables are made for the state passed in, so bind can serve more than one state.
void MapBindings::bind(engine::lua::State& state) {
    registerMapTypes();
    bindHomeAndFlag(state.classes());
    bindMapObj(state.classes());
    bindBuilding(state.classes());
    bindMarkers(state.classes());
    bindDecoration(state.classes());
    // Comes ahead of MapMgr and CameraForMap, whose entries take or return these records.
    bindMapConfig(state.classes());
    bindMapMgr(state.classes());
    bindCameraForMap(state.classes());
}

}  // namespace city
