/*
 * Drives the objects of a race in fixed physics steps. ConfigCar supplies the values once, and
 * until then fixedUpdate moves nothing. Each step first updates the speed, then lets steering,
 * vertical motion, approach and AI add to offsetPos_, and finally moves the body by that sum and
 * clears it. The player's car also publishes its speed to TrackMgr, and traffic moves relative to
 * that speed. Switches on the track can hand a step to scripts, wholly or in addition.
 */
#include "racing/CarMgr.h"

#include <cmath>
#include <cstdlib>

#include <glm/geometric.hpp>

#include "core/startup/Services.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "racing/RacingEvents.h"
#include "racing/TrackMgr.h"
#include "resources/ResourceManager.h"

namespace city {
namespace {

// A script answer counts only when it is one value whose text reads as a
// finite float: the road's speed moves the whole race.
bool scriptSpeed(const std::vector<engine::lua::Value>& answer, float& out) {
    if (answer.size() != 1) return false;
    const engine::lua::Value& value = answer.front();
    float parsed = 0.0f;
    if (value.kind() == engine::lua::Value::Kind::Number) {
        parsed = static_cast<float>(value.asNumber());
    } else if (value.kind() == engine::lua::Value::Kind::String) {
        const std::string& text = value.asString();
        char* end = nullptr;
        parsed = std::strtof(text.c_str(), &end);
        // strtof skips leading blanks itself; this skips trailing ones, so "12.5 " reads as 12.5
        // while "12.5x" is refused.
        while (end && (*end == ' ' || *end == '\t'))
            ++end;
        // An empty text also leaves end on the terminator, so it needs its own test.
        if (text.empty() || !end || *end != '\0') return false;
    } else {
        return false;
    }
    // strtof accepts "inf" and "nan" and overflows to infinity, so a successful parse is not
    // enough.
    if (!std::isfinite(parsed)) return false;
    out = parsed;
    return true;
}

}  // namespace

void CarMgr::ConfigCar(int id, int type, glm::vec3 startPos, float topSpeed, float accelTime,
                       float hp, float carMass, float carHarm, int dir, float approachSpeedX,
                       int approachDistance) {
    if (hasConfig_) return;
    hasConfig_ = true;
    baseId = id;
    initPos = startPos;
    carType = type;
    // Reads initPos, so it must come after that is set.
    SetViewInitPos();
    maxSpeed = topSpeed;
    // The player and the rival accelerate from rest; everything else enters at its top speed.
    currentSpeed = (type == kPlayer || type == kRival) ? 0.0f : maxSpeed;
    // HandelSpeed divides by this, so zero and negative times become 0.01.
    accelerationTime = accelTime > 0.0f ? accelTime : 0.01f;
    maxHp = hp;
    currentHp = hp;
    mass = carMass;
    if (engine::RigidBody* body = rigidBody()) body->setMass(mass);
    harm = carHarm;
    direction = dir;
    // Half a turn about the x axis; HandelSpeed gives the same cars a negative speed.
    if (direction == 1) placement().rotate({180.0f, 0.0f, 0.0f});
    approachSpeed = approachSpeedX;
    approachDis = static_cast<float>(approachDistance);
}

void CarMgr::SetViewInitPos() {
    const TrackMgr* track = TrackMgr::inst();
    // With a track, initPos is an offset from the track's position; without one it is the world
    // position itself.
    placement().setPosition(track ? track->placement().position() + initPos : initPos);
}

void CarMgr::start() {
    SetViewInitPos();
    rigidBody_ = engine::Ref<engine::RigidBody>(sceneObject().getComponent<engine::RigidBody>());
    collisionBox_ =
        engine::Ref<engine::BoxCollider>(sceneObject().getComponent<engine::BoxCollider>());
    if (carType == kPickup)
        if (const TrackMgr* track = TrackMgr::inst()) currentSpeedX = track->outfitSpeedX;
}

engine::RigidBody* CarMgr::rigidBody() const {
    // Looked up on demand because ConfigCar may need the body before start() has run. A car
    // without one repeats the search at each call.
    if (!rigidBody_)
        rigidBody_ =
            engine::Ref<engine::RigidBody>(sceneObject().getComponent<engine::RigidBody>());
    return rigidBody_.get();
}

engine::BoxCollider* CarMgr::collisionBox() const {
    if (!collisionBox_)
        collisionBox_ =
            engine::Ref<engine::BoxCollider>(sceneObject().getComponent<engine::BoxCollider>());
    return collisionBox_.get();
}

glm::vec3 CarMgr::position() const {
    return placement().position();
}

float CarMgr::dt() const {
    return static_cast<float>(engine::Runtime::current().frameTime().fixedStep());
}

void CarMgr::fixedUpdate() {
    TrackMgr* track = TrackMgr::inst();
    if (!track) return;
    // The script takes over the whole step: no speed, movement or removal below takes place.
    if (track->fixedUpdateReturn) {
        RacingEvents::raise(RacingEventType::fixedUpdate, *this, 0, 0);
        return;
    }
    // Raised before the start check, so scripts get this event even while the race has not begun
    // or the car has no configuration.
    if (track->fixedUpdateExFunc)
        RacingEvents::raise(RacingEventType::fixUpdateExFunc, *this, 0, 0);
    if (!track->hasStart || !hasConfig_) return;
    // Speed comes first because the player's SetSpeed writes track->speed, which moveUD reads.
    HandelSpeed();
    HandelMoveLR();
    // Positions change in the physics step, or when a script moves a car;
    // without a dispatcher no script runs here, so one reading serves.
    const bool scripted = RacingEvents::dispatcher() != nullptr;
    glm::vec3 at = position();
    moveUD(*track, at);
    if (scripted) at = position();
    approach(*track, at);
    ai(*track);
    HandleFire();
    if (scripted) at = position();
    move(track, at, offsetPos_);
    // Without the reset this step's offset would be applied again in the next one.
    offsetPos_ = glm::vec3(0.0f);
}

void CarMgr::FixedUpdateExFunc() {
    const TrackMgr* track = TrackMgr::inst();
    if (track && track->fixedUpdateExFunc)
        RacingEvents::raise(RacingEventType::fixUpdateExFunc, *this, 0, 0);
}

void CarMgr::HandelSpeed() {
    if (carType == kPickup) return;
    // Works on the magnitude and puts the sign back at the end. accelerationTime is the time taken
    // to gain 100: with 5 seconds and a 0.02 second step, each step adds 100 / 5 * 0.02 = 0.4. The
    // last gain may pass maxSpeed slightly; the next step cuts it back, unless isExpedite lets the
    // car keep the excess.
    float s = std::fabs(currentSpeed);
    if (s < maxSpeed)
        s += 100.0f / accelerationTime * dt();
    else if (!isExpedite)
        s = maxSpeed;
    SetSpeed(direction == 1 ? -s : s);
}

void CarMgr::SetSpeed(float speed) {
    currentSpeed = speed;
    if (carType != kPlayer) return;
    TrackMgr* track = TrackMgr::inst();
    if (!track) return;
    track->speed = ConvertSpeed(currentSpeed);
    // Kilometres per hour become metres: 360 for a 0.02 second step adds 2.
    distance += dt() * (currentSpeed / 3600.0f * 1000.0f);
    RacingEvents::raise(RacingEventType::sudu, *this, currentSpeed, 0);
    RacingEvents::raise(RacingEventType::licheng, *this, distance, 0);
    RacingEvents::raise(RacingEventType::jiazai, *this, track->placement().position().y, 0);
}

float CarMgr::formulaSpeed(float speed) {
    // Not proportional: 100 gives 20 * 1000 / 3600, about 5.56, and 200 gives about 8.33.
    return ((speed - 100.0f) / 10.0f + 20.0f) * 1000.0f / 3600.0f;
}

float CarMgr::ConvertSpeed(float speed) const {
    // The formula would give a standing car about 2.78, so zero is answered before script or
    // formula is asked.
    if (speed == 0.0f) return 0.0f;
    if (LuaTouchDispatcher* touch = RacingEvents::dispatcher()) {
        float answer = 0.0f;
        // Any answer that scriptSpeed refuses falls through to the built-in formula.
        if (scriptSpeed(touch->ConvertRacingSpeed(speed), answer)) return answer;
    }
    return formulaSpeed(speed);
}

void CarMgr::HandelMoveLR() {
    if (carType != kPlayer) return;
    engine::Runtime& runtime = engine::Runtime::current();
    const engine::Input& input = runtime.input();
    if (input.touchCount() < 1) return;
    const engine::Touch& touch = input.touch(0);
    // The first contact only sets the reference point; otherwise the car would jump by the
    // distance from the previous touch.
    if (touch.phase == engine::TouchPhase::Began) {
        lastPos_ = touch.position;
        return;
    }
    if (touch.phase != engine::TouchPhase::Moved) {
        lastPos_ = touch.position;
        return;
    }
    const TrackMgr* track = TrackMgr::inst();
    const int screenWidth = runtime.display().width();
    if (!track || screenWidth <= 0) return;
    currentPos_ = touch.position;
    // Uses the same 100 pixels per unit as CameraForRacing::sizeFor. On a 720 pixel screen with a
    // 720 pixel road and a rate of 1, dragging 72 pixels moves the car 0.72 units, a tenth of the
    // road.
    const float dx = (currentPos_.x - lastPos_.x) / 100.0f * track->trackWidth /
                     static_cast<float>(screenWidth) * track->moveLRRate;
    offsetPos_ += glm::vec3(dx, 0.0f, 0.0f);
    lastPos_ = currentPos_;
    RacingEvents::raise(RacingEventType::yidong, *this, dx, 0);
}

void CarMgr::HandelMoveUD() {
    if (const TrackMgr* track = TrackMgr::inst()) moveUD(*track, position());
}

void CarMgr::moveUD(const TrackMgr& track, const glm::vec3& at) {
    const float step = dt();
    const float y = at.y;
    if (carType == kPickup) {
        offsetPos_ += glm::vec3(currentSpeedX * step, -track.outfitSpeedY * step, 0.0f);
    } else if (carType != kPlayer) {
        // Only the difference to the road's speed moves the car, so one as fast as the player
        // keeps its place on screen.
        offsetPos_.y += (ConvertSpeed(currentSpeed) - track.speed) * step;
    } else if (isExpedite) {
        const float d = track.expediteCarY - y;
        // The whole gap is closed in one step; gaps up to 0.1 are left alone.
        if (std::fabs(d) > 0.1f) offsetPos_.y += d;
    } else {
        const float d = initPos.y - y;
        // Only the way down is limited: 2 units too high, with a down speed of 5 and a 0.02 second
        // step, gives max(-2, -0.1) = -0.1. A car below its place returns at once.
        if (std::fabs(d) > 0.1f) offsetPos_.y += std::max(d, -track.expediteDownSpeed * step);
    }
}

void CarMgr::HandleApproach() {
    if (const TrackMgr* track = TrackMgr::inst()) approach(*track, position());
}

void CarMgr::approach(const TrackMgr& track, const glm::vec3& here) {
    if (carType < kTraffic) return;
    const CarMgr* target = track.player.get();
    if (!target || approachDis <= 0.0f) return;
    const glm::vec3 there = target->position();
    if (glm::distance(here, there) > approachDis) return;
    const float step = approachSpeed * dt();
    if (there.x > here.x)
        offsetPos_.x += std::min(step, there.x - here.x);
    else if (there.x < here.x)
        offsetPos_.x += std::max(-step, there.x - here.x);
}

void CarMgr::MovePosition(glm::vec3 offset) {
    move(TrackMgr::inst(), position(), offset);
}

void CarMgr::move(const TrackMgr* track, const glm::vec3& at, glm::vec3 offset) {
    if (engine::RigidBody* body = rigidBody()) body->moveTo({at.x + offset.x, at.y + offset.y});
    const float limit = track ? track->limitY : 3.0f;
    // Tests the position before this step's offset. The player and the rival have lower types and
    // are not removed here.
    if (carType >= kTraffic && at.y < -limit) engine::destroy(sceneObject());
}

void CarMgr::moveBody() {
    if (engine::RigidBody* body = rigidBody()) {
        const glm::vec3 target = position() + offsetPos_;
        body->moveTo({target.x, target.y});
    }
}

void CarMgr::PlayEffect(const std::string& effectUrl, float playTime,
                        std::function<void(engine::SceneObject*)> action) {
    auto* loader = Services::get<ResourceManager>();
    if (!loader) return;
    // The callback may run after the car is gone, so it holds a Ref and tests it instead of using
    // this.
    engine::Ref<CarMgr> self(this);
    loader->LoadPrefab(
        effectUrl, [self, playTime, action = std::move(action)](engine::Ref<engine::Object> asset) {
            auto* effect = dynamic_cast<engine::ObjectTemplate*>(asset.get());
            if (!self || !effect) return;
            engine::SceneObject* instance = effect->instantiate();
            if (!instance) return;
            engine::Ref<engine::SceneObject> shown(instance);
            if (action) action(instance);
            // The action is foreign code and may have destroyed the instance or the car, so both
            // are tested again.
            if (!shown || !self) return;
            instance->setParent(&self->sceneObject(), false);
            instance->placement().setLocalPosition(glm::vec3(0.0f));
            // With a playTime of zero or less no removal is scheduled, and the effect stays on the
            // car.
            if (playTime > 0.0f) engine::destroy(*instance, playTime);
        });
}

}  // namespace city
