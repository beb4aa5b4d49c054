/*
 * Enters the race's component types into the engine's type registry, each under a string name with
 * its base type and its fields. RacingBindings::bind runs this first, because the script classes
 * for cars and the track take their fields from these entries. The strings are therefore the names
 * scripts use, and the member pointers tie them to the C++ data. One static flag keeps repeated
 * calls from adding the types again.
 */
#include "racing/RacingTypes.h"

#include "engine/physics/BoxCollider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "racing/CameraForRacing.h"
#include "racing/CarMgr.h"
#include "racing/TrackMgr.h"

namespace city {
namespace {

// A field has to be listed here before describeCarFields in bindings.cpp can attach a text to it,
// and both places must spell the name alike. Members left out of this list do not reach scripts
// through registeredFields.
void registerCar(engine::TypeRegistry& types) {
    types.add<CarMgr>("CarMgr", "SwitchableComponent")
        .field("uiPanel", &CarMgr::uiPanel)
        .field("baseId", &CarMgr::baseId)
        .field("initPos", &CarMgr::initPos)
        .field("carType", &CarMgr::carType)
        .field("maxSpeed", &CarMgr::maxSpeed)
        .field("currentSpeed", &CarMgr::currentSpeed)
        .field("accelerationTime", &CarMgr::accelerationTime)
        .field("maxHp", &CarMgr::maxHp)
        .field("currentHp", &CarMgr::currentHp)
        .field("mass", &CarMgr::mass)
        .field("harm", &CarMgr::harm)
        .field("direction", &CarMgr::direction)
        .field("approachSpeed", &CarMgr::approachSpeed)
        .field("approachDis", &CarMgr::approachDis)
        .field("distance", &CarMgr::distance)
        .field("isInvincible", &CarMgr::isInvincible)
        .field("isExpedite", &CarMgr::isExpedite)
        .field("isFire", &CarMgr::isFire)
        .field("currentSpeedX", &CarMgr::currentSpeedX);
}

// Fields that hold a Ref, or a vector of them, pass a third argument naming the type referred to;
// plain numbers and switches do without. LoadTrack is registered as a method too, so it can be
// called by name with a generic Value, which the lambda turns into a string.
void registerTrack(engine::TypeRegistry& types) {
    types.add<TrackMgr>("TrackMgr", "SwitchableComponent")
        .field("tracks", &TrackMgr::tracks, "SceneObject")
        .field("trackWidth", &TrackMgr::trackWidth)
        .field("trackHeight", &TrackMgr::trackHeight)
        .field("leftTrackBC", &TrackMgr::leftTrackBC, "BoxCollider")
        .field("rightTrackBC", &TrackMgr::rightTrackBC, "BoxCollider")
        .field("cameraForRacing", &TrackMgr::cameraForRacing, "CameraForRacing")
        .field("player", &TrackMgr::player, "CarMgr")
        .field("otherPlayer", &TrackMgr::otherPlayer, "CarMgr")
        .field("moveLRRate", &TrackMgr::moveLRRate)
        .field("expediteCarY", &TrackMgr::expediteCarY)
        .field("expediteDownSpeed", &TrackMgr::expediteDownSpeed)
        .field("fireWidth", &TrackMgr::fireWidth)
        .field("fireHeight", &TrackMgr::fireHeight)
        .field("fireHarm", &TrackMgr::fireHarm)
        .field("hasStart", &TrackMgr::hasStart)
        .field("speed", &TrackMgr::speed)
        .field("screenViewHeight", &TrackMgr::screenViewHeight)
        .field("colliderSpeedParam", &TrackMgr::colliderSpeedParam)
        .field("collisionOffset", &TrackMgr::collisionOffset)
        .field("limitY", &TrackMgr::limitY)
        .field("AISpeed", &TrackMgr::AISpeed)
        .field("AIDis", &TrackMgr::AIDis)
        .field("fireDis", &TrackMgr::fireDis)
        .field("outfitSpeedX", &TrackMgr::outfitSpeedX)
        .field("outfitSpeedY", &TrackMgr::outfitSpeedY)
        .field("updateReturn", &TrackMgr::updateReturn)
        .field("fixedUpdateReturn", &TrackMgr::fixedUpdateReturn)
        .field("collisionEnterReturn", &TrackMgr::collisionEnterReturn)
        .field("triggerEnterReturn", &TrackMgr::triggerEnterReturn)
        .field("HandleAIReturn", &TrackMgr::HandleAIReturn)
        .field("fixedUpdateExFunc", &TrackMgr::fixedUpdateExFunc)
        .field("collisionEnterExFunc", &TrackMgr::collisionEnterExFunc)
        .field("triggerEnterExFunc", &TrackMgr::triggerEnterExFunc)
        // The map manager hands the road to the track by name.
        .method("LoadTrack",
                [](TrackMgr& track, const engine::Value& url) { track.LoadTrack(url.toString()); });
}

}  // namespace

void registerRacingTypes() {
    // The flag is set before the work starts, so a call made during registration would return at
    // once as well.
    static bool registered = false;
    if (registered) return;
    registered = true;
    auto& types = engine::TypeRegistry::instance();
    registerCar(types);
    registerTrack(types);
    // Added without fields, which is why bindCamera does not ask for registered ones.
    types.add<CameraForRacing>("CameraForRacing", "SwitchableComponent");
}

}  // namespace city
