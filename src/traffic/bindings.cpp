// The script surface of the traffic; fields come from the type registry.
#include <optional>
#include <string>
#include <vector>

#include "engine/lua/Lua.h"
#include "traffic/ActionGroup.h"
#include "traffic/ActionItem.h"
#include "traffic/Anim.h"
#include "traffic/CarLight.h"
#include "traffic/CommonAnimatorCtrl.h"
#include "traffic/CopterMgr.h"
#include "traffic/DisasterRescueEffectController.h"
#include "traffic/NpcController.h"
#include "traffic/NpcManager.h"
#include "traffic/TrafficBindings.h"
#include "traffic/TrafficTypes.h"

namespace city {
namespace {

// Each doc call belongs to the entry just before it in the chain: the first one to the class,
// later ones to the method they follow, so moving a line moves its text to another entry.
// registeredFields brings in what registerTrafficTypes added, and describe puts a text on one of
// those by name, which must match the registered string. The names in braces follow the order of
// the script arguments.
void bindNpcManager(engine::lua::ClassRegistry& classes) {
    // ParseJson needs no manager, so a lambda takes one and ignores it, which lets scripts call it
    // on an instance like the other methods. An npcName of "bus" gives Model/Npc/npc@bus_LU and
    // three siblings, one look per direction code. SetCarLight is bound here with its typed
    // argument, while the type registry has its own entry that unpacks a Value first; both end in
    // the same method.
    classes.define<NpcManager>("NpcManager")
        .doc("Creates the map's walkers and cars from routes and switches their car lights.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("NpcObj", "The NPC template; it carries an NpcController.")
        .describe("NPC", "The NPC created last.")
        .describe("showCarLight", "1 while the car lights are on; any other value is off.")
        .method("CreateNpc", &NpcManager::CreateNpc)
        .doc(
            "Creates an NPC at the first point of a JSON array of {x, y, z} points, loads its "
            "four looks \"Model/Npc/npc@\" .. name .. \"_LU\" (\"_LD\", \"_RU\", \"_RD\") and "
            "starts it along the route; len has no effect. An error for a route that is null "
            "or empty.",
            {"npcName", "posTableJson", "len", "speed", "cd"})
        .method("SetModel", &NpcManager::SetModel)
        .doc(
            "Loads a look template under an NPC, hidden, named name; its CarLight-tagged "
            "parts follow the car lights. autoBundle has no effect.",
            {"url", "npc", "name", "autoBundle"})
        .method("SetCarLight", &NpcManager::SetCarLight)
        .doc("Shows every car light with 1, hides them with any other value.", {"value"})
        .method("GetNpcObj", &NpcManager::GetNpcObj)
        .doc("The NPC created last, or nil.")
        .method("ParseJson", [](const NpcManager&,
                                const std::string& json) { return NpcManager::ParseJson(json); })
        .doc("A route text as a list of Vector3; nil for \"null\".", {"json"});
}

// Index is described like a field although the registry holds it as a property, whose setter
// throws for a negative value.
void bindNpcController(engine::lua::ClassRegistry& classes) {
    // The wait at the end is counted in whole minutes: a CD of 2 means 120 seconds before the
    // route starts again. NpcMoveStart needs two points because a leg runs between two of them, so
    // a route of three points has two legs. MoveEnd is also true before the start, so by itself it
    // does not tell that an NPC has walked.
    classes.define<NpcController>("NpcController")
        .doc(
            "Moves an NPC along its route, shows the look of each leg's direction, fades in "
            "on the first leg and out on the last, and starts again CD minutes after the end.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("MovePointList", "The route.")
        .describe("MoveEnd", "True once NextPoint is reached (or before the start).")
        .describe("CurrPoint", "Start of the current leg.")
        .describe("NextPoint", "End of the current leg.")
        .describe("Index", "The route index the next point is read from.")
        .describe("Speed", "World units per second.")
        .describe("CurrDirection", "The direction code of the look on show.")
        .describe("CountTime", "Seconds counted while waiting at the end of the route.")
        .describe("CountMinute", "Whole minutes counted while waiting.")
        .describe("CD", "Minutes to wait at the end before starting again.")
        .method("NpcMoveStart", &NpcController::NpcMoveStart)
        .doc("Starts a route of at least two points; a shorter one is ignored.",
             {"movePoints", "speed", "cd"})
        .method("ChangeDirection", &NpcController::ChangeDirection)
        .doc("Shows the look for a leg between two points and hides the others.",
             {"currDirection", "nextDirection"});
}

void bindEffects(engine::lua::ClassRegistry& classes) {
    // The headlight's place comes from the look's own name, so renaming a look changes where
    // SetCarDirection puts its light. carLightObj is filled once the load has succeeded, so it can
    // still be unset after CreateCarLight returns and stays unset when the load fails.
    classes.define<CarLight>("CarLight")
        .doc("A car look's headlight, placed and turned by the look's direction code.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("carLightObj", "The headlight once loaded.")
        .describe("showLight", "Whether the headlight shows.")
        .method("CreateCarLight", &CarLight::CreateCarLight)
        .doc(
            "Loads the headlight under the look (run when the look starts). A headlight "
            "that cannot load is reported once and not asked for again; the car goes on "
            "without it.")
        .method("SetCarDirection", &CarLight::SetCarDirection)
        .doc("Places the headlight by the direction code in the look's name.");
    // EffectStart begins by ending the scene on show, so a controller shows one section at a time
    // and a second call replaces the first. A sectionId of 3 is looked up as "s_3". The vehicle's
    // address is the prefix followed by manageType and the direction with nothing between them, so
    // a separator has to be part of one of those values.
    classes.define<DisasterRescueEffectController>("DisasterRescueEffectController")
        .doc("Shows rescue vehicles on the markers of a section \"s_\" .. sectionId.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("curShowObjs", "The rescue vehicles on show.")
        .method("EffectStart", &DisasterRescueEffectController::EffectStart)
        .doc(
            "Ends the scene on show, then loads \"Model/Npc/npc@Dis_\" .. manageType .. "
            "direction onto every active marker of the section, lights shown with showLight. "
            "A vehicle that cannot load is reported once and not asked for again; its markers "
            "stay empty.",
            {"manageType", "sectionId", "showLight"})
        .method("EffectEnd", &DisasterRescueEffectController::EffectEnd)
        .doc("Removes every rescue vehicle on show.");
    // posNum belongs to the class and not to a single flight, and only a getter is given for it,
    // so this binding offers scripts no way to set it.
    classes.define<CopterMgr>("CopterMgr")
        .doc("A helicopter flight's configuration for the scene's timeline.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("PD", "The timeline of the flight.")
        .staticProperty("posNum", [] { return CopterMgr::posNum; })
        .doc("How many stops a flight has.");
}

void bindMotion(engine::lua::ClassRegistry& classes) {
    // A leg takes its values from the waypoint it ends at. With waypoints 0, 1 and 2, going from 0
    // to 1 uses the speed, easeType and actionIndex of 1; coming back from 2 to 1 uses the same
    // speed and easeType but the reversActionIndex of 1.
    classes.define<ActionItem>("ActionItem")
        .doc("A waypoint of an ActionGroup: the values of the leg that ends here.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("actionIndex", "The animator action of a forward leg ending here.")
        .describe("reversActionIndex", "The animator action of a backward leg ending here.")
        .describe("speed", "World units per second of the leg ending here.")
        .describe("easeType", "The easing number of that leg (1 is linear).");
    // _indexItem and curStep together tell the next leg: at waypoint 1, a curStep of +1 leads to 2
    // and -1 leads to 0. _isReversing and a curStep of -1 state the same thing, so a script that
    // writes one has to keep the other in step. Without _autoPlay the object waits until DOAction
    // is called.
    classes.define<ActionGroup>("ActionGroup")
        .doc("Walks its object along its waypoints, back and forth with _reverse.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("_actionGroup", "The waypoints in order.")
        .describe("_autoPlay", "Start walking at start.")
        .describe("_reverse", "Walk back and forth instead of stopping at the end.")
        .describe("_indexItem", "The waypoint the object is at.")
        .describe("_animator", "The object's animator, taken at start.")
        .describe("_isReversing", "Walking backwards.")
        .describe("curStep", "+1 forwards, -1 backwards.")
        .method("DOAction", &ActionGroup::DOAction)
        .doc("Starts the leg to the next waypoint.");
    // animTimer counts towards animTimeInterval, the inverse of animSpeed: 10 frames per second
    // make 0.1 seconds per frame. The interval and animLength are set at start, so they hold no
    // useful value for a script before that.
    classes.define<Anim>("Anim")
        .doc("Cycles a sprite renderer through its sprites at animSpeed frames per second.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("animSpeed", "Frames per second.")
        .describe("animTimeInterval", "Seconds per frame, set at start.")
        .describe("animRenderer", "The sprite renderer.")
        .describe("SpriteArray", "The frames.")
        .describe("frameIndex", "The frame on show.")
        .describe("animLength", "How many frames, set at start.")
        .describe("animTimer", "Seconds counted towards the next frame.");
    // The animator is taken at start, so a script should not count on it earlier.
    classes.define<CommonAnimatorCtrl>("CommonAnimatorCtrl")
        .doc("Returns an animator to idle after \"Show\" and reacts to presses.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("animator", "The object's animator, taken at start.");
}

}  // namespace

void TrafficBindings::bind(engine::lua::State& state) {
    // Has to come first, because registeredFields in the four calls below takes the fields from
    // the type registry. The types are registered once per process, while the classes are defined
    // in each state passed in.
    registerTrafficTypes();
    auto& classes = state.classes();
    bindNpcManager(classes);
    bindNpcController(classes);
    bindEffects(classes);
    bindMotion(classes);
}

}  // namespace city
