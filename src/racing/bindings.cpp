// The script surface of the race; fields come from the type registry.
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/lua/Lua.h"
#include "engine/physics/Contact.h"
#include "engine/scene/SceneObject.h"
#include "racing/CameraForRacing.h"
#include "racing/CarMgr.h"
#include "racing/RacingBindings.h"
#include "racing/RacingEventType.h"
#include "racing/RacingEvents.h"
#include "racing/RacingTypes.h"
#include "racing/TrackMgr.h"
#include "script/LuaTouchDispatcher.h"

namespace city {
namespace {

using engine::lua::callback;
using engine::lua::ClassRegistry;
using engine::lua::LuaFunction;

// Adds help texts to fields that registeredFields has already brought in, so bindCar must call
// that first. The names are matched as strings with those in registerCar; a new field needs an
// entry there and a text here, spelled the same way.
void describeCarFields(engine::lua::ClassBuilder<CarMgr>& car) {
    // Two speed units meet in these fields: maxSpeed and currentSpeed are km/h, while
    // approachSpeed and currentSpeedX are world units per second. Scripts that mix them have to go
    // through ConvertSpeed.
    car.describe("uiPanel", "A panel for scripts; native code never reads it.")
        .describe("baseId", "The scripts' identifier for this car.")
        .describe("initPos", "Start position from the track's origin; the player's rest height.")
        .describe("carType", "0 player, 1 rival, 2 traffic, 3 obstacle, 4 pickup, 6 finish line.")
        .describe("maxSpeed", "Top speed, km/h.")
        .describe("currentSpeed", "Signed speed, km/h; negative for oncoming cars.")
        .describe("accelerationTime", "Seconds to gain 100 km/h.")
        .describe("maxHp", "Hit points at configuration.")
        .describe("currentHp", "Remaining hit points.")
        .describe("mass", "Mass for push and slowdown; also the body's.")
        .describe("harm", "Damage dealt to the player on contact.")
        .describe("direction", "1 for an oncoming car.")
        .describe("approachSpeed", "Sideways speed of drifting towards the player, units/s.")
        .describe("approachDis", "Distance at or below which the car drifts; 0 switches it off.")
        .describe("distance", "Metres driven by the player's car.")
        .describe("isInvincible", "No contact damage, push, slowdown or sparks.")
        .describe("isExpedite", "Boost: may stay above top speed, rides at the boost height.")
        .describe("isFire", "The player's fire burns the cars ahead.")
        .describe("currentSpeedX", "A pickup's sideways speed, units/s.");
}

// Publishes the car's methods to scripts. Each doc call belongs to the method named just before
// it, so the pairs must stay together when entries are moved. The strings are what scripts call,
// including spellings such as HandelSpeed and DispaterRacingEvent, so changing one breaks the
// scripts that use it even though the C++ still compiles.
void bindCarMethods(engine::lua::ClassBuilder<CarMgr>& car) {
    // The eleven names follow ConfigCar's parameter order. They are plain strings that the
    // compiler does not compare with the signature, so a change to the parameters has to be
    // repeated here by hand.
    car.method("ConfigCar", &CarMgr::ConfigCar)
        .doc("Configures the car once; a second call does nothing.",
             {"baseId", "carType", "initPos", "maxSpeed", "accelerationTime", "maxHp", "mass",
              "harm", "direction", "approachSpeed", "approachDis"})
        .method("SetViewInitPos", &CarMgr::SetViewInitPos)
        .doc("Places the car at initPos from the track's position.")
        .method("HandelSpeed", &CarMgr::HandelSpeed)
        .doc("Accelerates towards top speed and sets the speed.")
        .method("HandelMoveLR", &CarMgr::HandelMoveLR)
        .doc("Steers the player's car by the first touch's sideways movement.")
        .method("HandelMoveUD", &CarMgr::HandelMoveUD)
        .doc("Moves the car relative to the scrolling road.")
        .method("HandleApproach", &CarMgr::HandleApproach)
        .doc("Drifts towards the player when near.")
        .method("HandleAI", &CarMgr::HandleAI)
        .doc("The rival's lane change around the car ahead.")
        .method("HandleFire", &CarMgr::HandleFire)
        .doc("Burns the cars in the player's fire zone.")
        .method("SetOffsetPos", &CarMgr::SetOffsetPos)
        .doc("Adds to this step's displacement.", {"offsetPos"})
        .method("MovePosition", &CarMgr::MovePosition)
        .doc("Moves the body by the offset; removes traffic below the view.", {"offsetPos"})
        .method("SetSpeed", &CarMgr::SetSpeed)
        .doc("Sets the speed; the player's also sets the road's and the odometer.", {"speed"})
        .method("ConvertSpeed", &CarMgr::ConvertSpeed)
        .doc("km/h to world units per second, asking ConvertRacingSpeed first.", {"speed"})
        .method("HandleCollisionSpeed", &CarMgr::HandleCollisionSpeed)
        .doc("Push and slowdown against another car.", {"collision", "otherCarMgr"})
        .method("HandleCollisionHp", &CarMgr::HandleCollisionHp)
        .doc("Damage and wrecks against another car.", {"collision", "otherCarMgr"})
        .method("GetFrontCar",
                [](CarMgr& c, const glm::vec3& pos, float width, float height) {
                    // Has to start as null, because GetFrontCar fills it only then.
                    CarMgr* nearest = nullptr;
                    std::vector<CarMgr*> cars = c.GetFrontCar(pos, width, height, nearest);
                    // The C++ method reports the nearest car through a reference parameter;
                    // scripts get it as a second result instead. When nothing is ahead, the list
                    // is empty and the nearest car is null. The tuple holds copies, so it does not
                    // refer to the locals that end with this call.
                    return std::make_tuple(cars, nearest);
                })
        .doc("The cars in the box ahead of pos, and the nearest of them.",
             {"pos", "width", "height"})
        .method("PlayEffect",
                [](CarMgr& c, const std::string& url, float playTime,
                   std::optional<LuaFunction> action) {
                    // Scripts may leave the action out, so it arrives as an optional. The wrapper
                    // turns it into a callback taking the effect's scene object, and the move
                    // hands the function on instead of copying it.
                    c.PlayEffect(url, playTime, callback<engine::SceneObject*>(std::move(action)));
                })
        .doc("Shows an effect template on the car for playTime seconds (0: for good).",
             {"effectUrl", "playTime", "action"})
        .staticFunction("DispaterRacingEvent",
                        [](int eventType, CarMgr* carMgr, std::optional<engine::lua::Value> param1,
                           std::optional<engine::lua::Value> param2) {
                            // Looked up on each call and not stored, so a map manager that was
                            // replaced in the meantime is picked up. The lookup is the one
                            // RacingEvents::raise uses, so events from scripts and from native
                            // code leave through the same dispatcher.
                            LuaTouchDispatcher* touch = RacingEvents::dispatcher();
                            // A nil car drops the event just as an absent dispatcher does.
                            // Parameters a script leaves out become default Values, so the
                            // dispatcher gets all four arguments every time. The event type is a
                            // plain integer and is passed on as it is, so scripts can also send
                            // numbers that RacingEventType does not list.
                            if (touch && carMgr)
                                touch->DispaterRacingEvent(
                                    eventType, carMgr,
                                    param1 ? std::move(*param1) : engine::lua::Value(),
                                    param2 ? std::move(*param2) : engine::lua::Value());
                        })
        .doc("Raises a racing event through the map's dispatcher; dropped without one.",
             {"eventType", "carMgr", "param1", "param2"})
        .method("FixedUpdateExFunc", &CarMgr::FixedUpdateExFunc)
        .doc("Raises the step hook event when fixedUpdateExFunc is on.")
        .method("CollisionEnterExFunc", &CarMgr::CollisionEnterExFunc)
        .doc("Raises the contact hook event when collisionEnterExFunc is on.", {"collision"})
        .method("TriggerEnterExFunc", &CarMgr::TriggerEnterExFunc)
        .doc("Raises the trigger hook event when triggerEnterExFunc is on.", {"other"});
}

// The order matters here: the class is defined, registeredFields copies in the fields entered by
// registerCar, and only then are texts and methods attached. It relies on registerRacingTypes
// having run before.
void bindCar(ClassRegistry& classes) {
    auto car = classes.define<CarMgr>("CarMgr");
    car.doc("One racing object: car, rival, traffic, obstacle, pickup or finish line.")
        .base<engine::SwitchableComponent>()
        .registeredFields();
    describeCarFields(car);
    bindCarMethods(car);
}

// Follows the same order as bindCar, in a single chain: registered fields first, then their texts,
// then the methods. The field names must match those in registerTrack.
void bindTrack(ClassRegistry& classes) {
    // `inst` is bound as a function that asks TrackMgr::inst(), not as a stored pointer, so a
    // track on its way out shows up as nil. LoadCar takes carUrl as its second argument, between
    // baseId and carType; the other eleven arguments are ConfigCar's, in the same order. Sizes in
    // pixels turn into units at 100 to one, so the default trackHeight of 1024 makes segments
    // 10.24 units high.
    classes.define<TrackMgr>("TrackMgr")
        .doc("The race's scrolling road, its cars, tuning values and script switches.")
        .base<engine::SwitchableComponent>()
        .registeredFields()
        .describe("tracks", "The road segment holders, bottom to top.")
        .describe("trackWidth", "Road width in pixels of art (100 pixels a unit).")
        .describe("trackHeight", "One segment's height in pixels.")
        .describe("leftTrackBC", "The road's left wall box.")
        .describe("rightTrackBC", "The road's right wall box.")
        .describe("cameraForRacing", "The racing camera, found when the road loads.")
        .describe("player", "The player's car.")
        .describe("otherPlayer", "The rival.")
        .describe("moveLRRate", "Steering gain.")
        .describe("expediteCarY", "The player's height while boosting.")
        .describe("expediteDownSpeed", "Units/s at which the player sinks back after a boost.")
        .describe("fireWidth", "Width of the fire zone.")
        .describe("fireHeight", "Length of the fire zone ahead.")
        .describe("fireHarm", "Fire damage per second.")
        .describe("hasStart", "The race runs; cars wait while off.")
        .describe("speed", "Scroll speed, units/s, set by the player's car.")
        .describe("screenViewHeight", "Visible world height.")
        .describe("colliderSpeedParam", "Added to the masses in the contact slowdown.")
        .describe("collisionOffset", "Contact push before mass sharing.")
        .describe("limitY", "Margin around the view for the rival and for removal.")
        .describe("AISpeed", "The rival's sideways speed, units/s.")
        .describe("AIDis", "The rival's look-ahead distance.")
        .describe("fireDis", "Kept for scripts.")
        .describe("outfitSpeedX", "A pickup's sideways speed, units/s.")
        .describe("outfitSpeedY", "A pickup's downward speed, units/s.")
        .describe("updateReturn", "Kept for scripts.")
        .describe("fixedUpdateReturn", "Cars hand each step to scripts.")
        .describe("collisionEnterReturn", "Cars hand solid contacts to scripts.")
        .describe("triggerEnterReturn", "Cars hand trigger contacts to scripts.")
        .describe("HandleAIReturn", "The rival's steering is handed to scripts.")
        .describe("fixedUpdateExFunc", "Cars raise a hook event each step.")
        .describe("collisionEnterExFunc", "Cars raise a hook event at each solid contact.")
        .describe("triggerEnterExFunc", "Cars raise a hook event at each trigger contact.")
        .staticProperty("inst", [] { return TrackMgr::inst(); })
        .doc("The live track, or nil.")
        .method("LoadTrack", &TrackMgr::LoadTrack)
        .doc("Fills every segment holder from the template; the last finds the walls.",
             {"trackUrl"})
        .method("LoadCar", &TrackMgr::LoadCar)
        .doc("Creates a car from its template into Player or Npc and configures it.",
             {"baseId", "carUrl", "carType", "initPos", "maxSpeed", "accelerationTime", "maxHp",
              "mass", "harm", "direction", "approachSpeed", "approachDis"})
        .method("ClearAllCar", &TrackMgr::ClearAllCar)
        .doc("Destroys every car of the race, the player and rival too.")
        .method("ResetPos", &TrackMgr::ResetPos)
        .doc("Puts the track at the origin and lays the segments out again.");
}

// There is no registeredFields call, because the type is registered without fields. A field meant
// for scripts would have to be added in registerRacingTypes and asked for here.
void bindCamera(ClassRegistry& classes) {
    classes.define<CameraForRacing>("CameraForRacing")
        .doc("Fits its orthographic camera so the road's width fills the screen.")
        .base<engine::SwitchableComponent>()
        .method("SetRacingCamera", &CameraForRacing::SetRacingCamera)
        .doc("Fits the camera to the live track's road.");
}

// Gives scripts the event numbers by name. The list is written by hand, so a new enumerator in
// RacingEventType reaches scripts only once it is added here. Numbers below zero are mostly steps
// and contacts handed to scripts or hooks around them; those from zero up report what happened in
// the race.
void bindEvents(ClassRegistry& classes) {
    using E = RacingEventType;
    // An enum class does not convert to int by itself. Taking the number from the enumerator keeps
    // both sides equal: handleAI arrives as -7 and xuetiao as 11.
    auto v = [](E e) { return static_cast<int>(e); };
    // Some names differ only slightly and must be kept apart: the event is fixUpdateExFunc while
    // the track's switch is fixedUpdateExFunc, and xueLiang (4) concerns the player's hit points
    // while xuetiao (11) concerns cars under fire.
    classes.enumeration(
        "RacingEventType",
        {{"fixedUpdate", v(E::fixedUpdate), "A step taken over by scripts."},
         {"collisionEnter", v(E::collisionEnter), "A solid contact taken over by scripts."},
         {"triggerEnter", v(E::triggerEnter), "A trigger contact taken over by scripts."},
         {"fixUpdateExFunc", v(E::fixUpdateExFunc), "The step hook."},
         {"collisionEnterExFunc", v(E::collisionEnterExFunc), "The solid contact hook."},
         {"triggerEnterExFunc", v(E::triggerEnterExFunc), "The trigger contact hook."},
         {"handleAI", v(E::handleAI), "The rival's steering taken over by scripts."},
         {"update", v(E::update), "Never raised by native code."},
         {"sudu", v(E::sudu), "The player's speed."},
         {"huohua", v(E::huohua), "Sparks of a side scrape."},
         {"zhuangji", v(E::zhuangji), "The player or rival rammed a car ahead."},
         {"licheng", v(E::licheng), "The player's distance."},
         {"xueLiang", v(E::xueLiang), "The player lost hit points."},
         {"jieshu", v(E::jieshu), "The race ends."},
         {"jiazai", v(E::jiazai), "The road's scroll position."},
         {"zhuanghui", v(E::zhuanghui), "A car is wrecked."},
         {"jiansu", v(E::jiansu), "A car was slowed by a contact."},
         {"daoju", v(E::daoju), "A car touched a pickup."},
         {"yidong", v(E::yidong), "The player steered."},
         {"xuetiao", v(E::xuetiao), "A car's hit points under fire."}},
        "The racing event numbers scripts receive.");
}

}  // namespace

// May be called for more than one Lua state: the type registration happens once, while the classes
// are defined anew in each state's own registry.
void RacingBindings::bind(engine::lua::State& state) {
    // Must come first, since bindCar and bindTrack read their fields from the type registry.
    registerRacingTypes();
    // Held by reference, so that the definitions land in the state's registry and not in a copy.
    ClassRegistry& classes = state.classes();
    bindCar(classes);
    bindTrack(classes);
    bindCamera(classes);
    bindEvents(classes);
}

}  // namespace city
