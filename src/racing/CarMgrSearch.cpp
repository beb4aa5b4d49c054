// The front search and what stands on it: the rival's lane change and the fire.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <typeinfo>

#include <glm/gtc/quaternion.hpp>
#include <glm/mat3x3.hpp>

#include "engine/physics/BoxCollider.h"
#include "engine/scene/Placement.h"
#include "engine/scene/SceneObject.h"
#include "racing/CarMgr.h"
#include "racing/RacingEvents.h"
#include "racing/TrackMgr.h"

namespace city {
namespace {

// Rounds to seven significant decimal digits, so that distances that agree
// on paper but not in the last binary digit compare equal.
float sevenDigits(float value) {
    char text[32];
    // One digit before the point and six after it make seven. The next float above 2, about
    // 2.00000024, prints as 2.000000e+00 and reads back as exactly 2.
    std::snprintf(text, sizeof text, "%.6e", static_cast<double>(value));
    return std::strtof(text, nullptr);
}

// a < b once both are rounded to seven significant digits. Values further
// apart than rounding can move them compare as they are, without the rounding.
bool lessAtSevenDigits(float a, float b) {
    const float scale = std::max(std::fabs(a), std::fabs(b));
    // Rounding moves a value by at most about 5e-7 of its size, so a gap above 1e-5 of the larger
    // one keeps its order. 1.5 and 1.6 are compared directly; 1.05 and 1.0500001 go on to the
    // rounding and come out equal.
    if (std::fabs(a - b) > scale * 1e-5f) return a < b;
    return sevenDigits(a) < sevenDigits(b);
}

// A placement's world matrix and rotation, handed down the hierarchy.
struct WorldFrame {
    glm::mat4 matrix;
    // Kept beside the matrix, which has scale mixed in: seenFrom needs the pure rotation to
    // separate the two.
    glm::quat rotation;

    WorldFrame below(const engine::Placement& child) const {
        return {matrix * child.localMatrix(), rotation * child.localRotation()};
    }
};

WorldFrame frameOf(const engine::Placement& placement) {
    return {placement.localToWorldMatrix(), placement.rotation()};
}

// What the front search needs of a car, from its world frame.
CarMgr::Seen seenFrom(CarMgr& car, const engine::BoxCollider& box, const WorldFrame& frame) {
    // Undoing the rotation leaves the scale on the diagonal. A car turned 180 degrees about z at
    // scale 2 has -2 there in its matrix and gets 2 back here.
    const glm::mat3 scaled = glm::mat3_cast(glm::inverse(frame.rotation)) * glm::mat3(frame.matrix);
    const glm::vec2 scale(scaled[0][0], scaled[1][1]);
    const glm::vec2 at(frame.matrix[3].x, frame.matrix[3].y);
    // The offset is scaled but not turned, so the box stays aligned with the world axes. The last
    // value is the height of the car's origin, not of its box centre; laneOpen compares those.
    return CarMgr::Seen{&car, {at + box.offset() * scale, 0.5f * box.size() * scale}, at.y};
}

// The active cars at and below `object`, in hierarchy order, each with its
// world frame, which is worked out once per object on the way down. CarMgr is
// final, so comparing the type is exact and cheaper than a cast per component.
template <class Visit>
void visitCars(const engine::SceneObject& object, const WorldFrame& frame, Visit&& visit) {
    if (!object.isActiveInScene()) return;
    for (const auto& component : object.components()) {
        const engine::Component& c = *component;
        if (typeid(c) == typeid(CarMgr)) visit(*static_cast<CarMgr*>(component.get()), frame);
    }
    for (const auto& child : object.children())
        visitCars(*child, frame.below(child->placement()), visit);
}

// Two levels up, because TrackMgr::placeCar hangs a car under a container and the container hangs
// under the race root. Null when either level is absent.
const engine::SceneObject* raceRootOf(const engine::SceneObject& car) {
    const engine::SceneObject* parent = car.parent();
    return parent ? parent->parent() : nullptr;
}

// Unlike searchable, this keeps cars of every type and cars without a collision box.
std::vector<CarMgr*> raceOf(const engine::SceneObject& car) {
    std::vector<CarMgr*> cars;
    if (const engine::SceneObject* root = raceRootOf(car))
        visitCars(*root, frameOf(root->placement()),
                  [&cars](CarMgr& found, const WorldFrame&) { cars.push_back(&found); });
    return cars;
}

bool isTrafficOrObstacle(const CarMgr& car) {
    return car.carType == CarMgr::kTraffic || car.carType == CarMgr::kObstacle;
}

}  // namespace

// The calling car stays in the list; searchFront leaves it out. One list can then serve several
// searches in a step, as in ai.
std::vector<CarMgr::Seen> CarMgr::searchable() const {
    std::vector<Seen> race;
    const engine::SceneObject* root = raceRootOf(sceneObject());
    if (!root) return race;
    visitCars(*root, frameOf(root->placement()), [&race](CarMgr& car, const WorldFrame& frame) {
        const engine::BoxCollider* box = car.carType <= kObstacle ? car.collisionBox() : nullptr;
        if (box) race.push_back(seenFrom(car, *box, frame));
    });
    return race;
}

// `nearest` points into `race`, so the list must outlive it. It has to come in null, since an
// entry already there would compete with the cars found.
std::vector<CarMgr*> CarMgr::searchFront(const std::vector<Seen>& race, glm::vec3 pos, float width,
                                         float height, const Seen*& nearest) const {
    std::vector<CarMgr*> found;
    for (const Seen& seen : race) {
        const float top = seen.box.centre.y + seen.box.half.y;
        const float bottom = seen.box.centre.y - seen.box.half.y;
        // A box counts when it reaches into the span from pos.y to pos.y + height, edges included.
        // With pos.y 2 and height 10, a box from 11.5 to 13 is in and one starting at 12.5 is out.
        if (top < pos.y || bottom - pos.y > height) continue;
        // Side by side, the two half widths plus 0.05 decide. For width 1 and a car 1 wide,
        // centres less than 1.05 apart match, and exactly 1.05 does not.
        if (!lessAtSevenDigits(std::fabs(seen.box.centre.x - pos.x),
                               0.5f * width + seen.box.half.x + 0.05f))
            continue;
        if (seen.car == this) continue;
        found.push_back(seen.car);
        // The lowest bottom edge wins; on a tie the car met first in the hierarchy stays.
        if (!nearest || bottom < nearest->box.centre.y - nearest->box.half.y) nearest = &seen;
    }
    return found;
}

std::vector<CarMgr*> CarMgr::GetFrontCar(glm::vec3 pos, float width, float height,
                                         CarMgr*& nearestCarMgr) {
    const std::vector<Seen> race = searchable();
    const Seen* nearest = nullptr;
    std::vector<CarMgr*> found = searchFront(race, pos, width, height, nearest);
    // Written only when the caller passed null, so a car already given there is kept.
    if (nearest && !nearestCarMgr) nearestCarMgr = nearest->car;
    return found;
}

bool CarMgr::laneOpen(const std::vector<Seen>& race, const TrackMgr& track, glm::vec3 probe,
                      float width, const Seen& front, bool left) const {
    const Seen* blocker = nullptr;
    searchFront(race, probe, width, track.AIDis, blocker);
    if (!blocker) return true;
    return left ? blocker->y > front.y : blocker->y < front.y;
}

void CarMgr::HandleAI() {
    if (const TrackMgr* track = TrackMgr::inst()) ai(*track);
}

void CarMgr::ai(const TrackMgr& track) {
    // Checked before the car type, so with the switch on the event goes out for whichever car
    // calls.
    if (track.HandleAIReturn) {
        RacingEvents::raise(RacingEventType::handleAI, *this, 0, 0);
        return;
    }
    if (carType != kRival) return;
    const engine::BoxCollider* leftWall = track.leftTrackBC.get();
    const engine::BoxCollider* rightWall = track.rightTrackBC.get();
    const engine::BoxCollider* box = collisionBox();
    if (!leftWall || !rightWall || !box) return;
    const glm::vec3 at = position();
    // With limitY 3 and a view height of 18, the rival steers only between -3 and 21.
    if (at.y < -track.limitY || at.y > track.screenViewHeight + track.limitY) return;

    const glm::vec3 scale = placement().worldScale();
    const glm::vec2 o = box->offset();
    const float w = box->size().x * scale.x;
    const float h = box->size().y * scale.y * 0.5f;
    const std::vector<Seen> race = searchable();
    const Seen* front = nullptr;
    searchFront(race, at + glm::vec3(o.x, o.y, 0.0f) - glm::vec3(0.0f, h, 0.0f), w, track.AIDis,
                front);
    if (!front) return;

    const float fx = front->box.centre.x;
    const float fh = front->box.half.x;
    const float trackX = track.placement().position().x;
    const float trackScaleX = track.placement().worldScale().x;
    auto gap = [&](const engine::BoxCollider& wall) {
        const float cx = trackX + wall.offset().x * trackScaleX;
        return std::fabs(cx - fx) - wall.size().x * trackScaleX - fh;
    };
    const float py = at.y + o.y * scale.y - h;
    // The extra 0.1 exceeds the 0.05 margin in searchFront, so the probe does not hit `front`
    // itself. With no box offset, a front car 1 wide and a rival 1 wide give 1.1, while a match
    // needs less than 1.05.
    const float side = fh + 0.5f * w + o.x * scale.x + 0.1f;
    // The gap beside the front car must be wider than the rival; only then is the lane searched.
    const bool leftOpen =
        gap(*leftWall) > w && laneOpen(race, track, {fx - side, py, 0.0f}, w, *front, true);
    const bool rightOpen =
        gap(*rightWall) > w && laneOpen(race, track, {fx + side, py, 0.0f}, w, *front, false);
    const float frontX = front->car->position().x;
    float turn = 0.0f;
    // With both sides open the rival goes to the side it already leans to; level with the front
    // car it goes left. With neither open, turn stays 0.
    if (rightOpen && (!leftOpen || at.x > frontX))
        turn = 1.0f;
    else if (leftOpen)
        turn = -1.0f;
    // Only adds to the step's displacement: AISpeed 2 and a step of 0.02 s give 0.04 units.
    offsetPos_.x += turn * track.AISpeed * dt();
}

void CarMgr::HandleFire() {
    if (carType != kPlayer || !isFire) return;
    TrackMgr* track = TrackMgr::inst();
    const engine::BoxCollider* box = collisionBox();
    if (!track || !box) return;
    const glm::vec3 scale = placement().worldScale();
    const glm::vec3 origin = position() +
                             glm::vec3(box->offset().x * scale.x, -(box->offset().y * scale.y), 0) +
                             glm::vec3(0.0f, box->size().y * scale.y * 0.5f, 0.0f);
    CarMgr* nearest = nullptr;
    damageUnderFire(*track, GetFrontCar(origin, track->fireWidth, track->fireHeight, nearest));
}

void CarMgr::damageUnderFire(TrackMgr& track, const std::vector<CarMgr*>& burned) {
    // fireHarm is per second: 500 at a step of 0.02 s takes 10 hit points.
    const float damage = track.fireHarm * dt();
    for (CarMgr* car : burned) {
        if (!isTrafficOrObstacle(*car)) continue;
        car->currentHp -= damage;
        RacingEvents::raise(RacingEventType::xuetiao, *car, this, damage);
        if (car->currentHp <= 0.0f) RacingEvents::raise(RacingEventType::zhuanghui, *car, this, 1);
    }
    // Traffic and obstacles outside the fire get the same event with 0, so scripts hear about both
    // groups in each burning step and can tell them apart by the value.
    for (CarMgr* car : raceOf(sceneObject())) {
        if (isTrafficOrObstacle(*car) &&
            std::find(burned.begin(), burned.end(), car) == burned.end())
            RacingEvents::raise(RacingEventType::xuetiao, *car, this, 0);
    }
}

}  // namespace city
