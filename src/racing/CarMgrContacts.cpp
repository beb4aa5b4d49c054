// How a car answers solid contacts and triggers.
#include "engine/physics/Collider.h"
#include "engine/physics/ColliderRef.h"
#include "engine/physics/Contact.h"
#include "engine/scene/SceneObject.h"
#include "racing/CarMgr.h"
#include "racing/RacingEvents.h"
#include "racing/TrackMgr.h"

namespace city {
namespace {

constexpr const char* kWallTag = "Track";

CarMgr* carOf(engine::SceneObject* object) {
    // Null for a missing object as well as for one that is no car, so callers need a single test.
    return object ? object->getComponent<CarMgr>() : nullptr;
}

}  // namespace

void CarMgr::onCollisionEnter(const engine::Contact& collision) {
    TrackMgr* track = TrackMgr::inst();
    if (!track) return;
    // The script takes over the contact entirely; not even the extra hook event below is raised.
    if (track->collisionEnterReturn) {
        RacingEvents::raise(RacingEventType::collisionEnter, *this, collision, 0);
        return;
    }
    CollisionEnterExFunc(collision);
    // Obstacles, pickups and the finish line do not react themselves; what happens to them is
    // decided by the car that hit them.
    if (carType > kTraffic) return;
    engine::SceneObject* other = collision.sceneObject();
    if (other && other->hasTag(kWallTag)) {
        if (shielded()) return;
        // The road is centred on x = 0, so the sign of x tells which wall was touched, and the
        // nudge below points back to the middle.
        const bool onLeft = position().x < 0.0f;
        RacingEvents::raise(RacingEventType::huohua, *this, onLeft ? 1 : 2, -1);
        // The step length serves as the distance, 0.02 units for a 0.02 second step; the next
        // fixedUpdate applies it.
        offsetPos_.x += onLeft ? dt() : -dt();
        return;
    }
    if (CarMgr* otherCar = carOf(other)) {
        // HandleCollisionSpeed raises events whose handlers may destroy the other car, so it is
        // tested again before its hit points and harm are used.
        engine::Ref<CarMgr> keep(otherCar);
        HandleCollisionSpeed(collision, *otherCar);
        if (keep) HandleCollisionHp(collision, *otherCar);
    }
}

void CarMgr::CollisionEnterExFunc(const engine::Contact& collision) {
    const TrackMgr* track = TrackMgr::inst();
    if (track && track->collisionEnterExFunc)
        RacingEvents::raise(RacingEventType::collisionEnterExFunc, *this, collision, 0);
}

void CarMgr::HandleCollisionSpeed(const engine::Contact& collision, CarMgr& other) {
    const TrackMgr* track = TrackMgr::inst();
    if (shielded() || !track) return;
    // The push grows with the other car's share of the total mass: an offset of 0.4 against a car
    // three times as heavy gives 0.4 * 3 / 4 = 0.3.
    const float f = track->collisionOffset * other.mass / (other.mass + mass);
    const int n = collision.pointCount();
    const glm::vec2 p0 = n > 0 ? collision.contact(0).point : glm::vec2(0.0f);
    const glm::vec2 p1 = n > 1 ? collision.contact(1).point : p0;
    const bool driver = carType == kPlayer || carType == kRival;
    // Two points at equal height mean a level contact edge, so the cars met front to back. A
    // contact without points is treated as a hit at the front.
    if (n == 0 || (n == 2 && p0.y == p1.y)) {
        if (n > 0 && p0.y <= position().y) {
            // Struck from behind: pushed ahead, keeps its speed.
            offsetPos_.y += f;
            // Returns before the slowdown below, so neither the speed loss nor its event applies.
            moveBody();
            return;
        }
        if (driver) RacingEvents::raise(RacingEventType::zhuangji, *this, &other, 0);
        offsetPos_.y -= f;
    } else if (driver && n == 2 && p0.x == p1.x) {
        const bool onLeft = p0.x < position().x;
        RacingEvents::raise(RacingEventType::huohua, *this, onLeft ? 1 : 2, other.carType);
        offsetPos_.x += onLeft ? f : -f;
    }
    // With a colliderSpeedParam of 0, a car of mass 100 at speed 200 hitting one of mass 300 keeps
    // 200 * 100 / 400 = 50. Contacts that fit neither shape above, such as a single point, still
    // lose speed here.
    currentSpeed = currentSpeed * mass / (other.mass + mass + track->colliderSpeedParam);
    RacingEvents::raise(RacingEventType::jiansu, *this, &other, 0);
    moveBody();
}

void CarMgr::HandleCollisionHp(const engine::Contact&, CarMgr& other) {
    const bool otherIsTraffic = other.carType == kTraffic || other.carType == kObstacle;
    if (carType == kTraffic) {
        // Between two traffic cars the one with less harm raises the event for itself: 10 against
        // 20 does, 20 against 10 does not, and equal values qualify on both sides. An obstacle
        // makes it happen whatever the harm.
        if (otherIsTraffic && (other.harm >= harm || other.carType == kObstacle))
            RacingEvents::raise(RacingEventType::zhuanghui, *this, &other, 0);
    } else if (carType == kRival) {
        // The event is raised on the car that was hit, with the rival as the argument; the rival
        // itself takes no damage.
        if (otherIsTraffic) RacingEvents::raise(RacingEventType::zhuanghui, other, this, 0);
    } else if (carType == kPlayer) {
        if (other.carType > kObstacle) return;
        if (!shielded()) {
            currentHp -= other.harm;
            RacingEvents::raise(RacingEventType::xueLiang, *this, &other, 0);
        }
        // Tested outside the shield check, so a shielded car with no hit points left also ends
        // here. The return keeps the other car from getting its own event.
        if (currentHp <= 0.0f) {
            RacingEvents::raise(RacingEventType::zhuanghui, *this, &other, 0);
            RacingEvents::raise(RacingEventType::jieshu, *this, &other, 0);
            return;
        }
        if (otherIsTraffic) RacingEvents::raise(RacingEventType::zhuanghui, other, this, 0);
    }
}

// Trigger contacts are taken over by `triggerEnterReturn`, the switch named
// for them; `collisionEnterReturn` governs solid contacts only. It is tested
// again after the hook event, so a hook that turns it on takes over the rest
// of this contact.
void CarMgr::onTriggerEnter(const engine::ColliderRef& other) {
    TrackMgr* track = TrackMgr::inst();
    if (!track) return;
    engine::Collider* collider = other.get();
    if (track->triggerEnterReturn) {
        RacingEvents::raise(RacingEventType::triggerEnter, *this, collider, 0);
        return;
    }
    TriggerEnterExFunc(collider);
    // A pickup touching a wall is sent back towards the middle: left of x = 0 it takes
    // outfitSpeedX, otherwise the negative.
    if (carType == kPickup && other.hasTag(kWallTag))
        currentSpeedX = position().x < 0.0f ? track->outfitSpeedX : -track->outfitSpeedX;
    if (track->triggerEnterReturn) {
        // Read from the reference again, not from collider, because the hook event may have
        // destroyed the other object meanwhile.
        RacingEvents::raise(RacingEventType::triggerEnter, *this, other.get(), 0);
        return;
    }
    CarMgr* otherCar = carOf(other.sceneObject());
    if (!otherCar) return;
    // The last argument tells the two endings apart: 1 for reaching the finish, 0 in
    // HandleCollisionHp when the hit points run out.
    if (otherCar->carType == kFinish)
        RacingEvents::raise(RacingEventType::jieshu, *this, otherCar, 1);
    else if (otherCar->carType == kPickup)
        RacingEvents::raise(RacingEventType::daoju, *this, otherCar, 0);
}

void CarMgr::TriggerEnterExFunc(engine::Collider* other) {
    const TrackMgr* track = TrackMgr::inst();
    if (track && track->triggerEnterExFunc)
        RacingEvents::raise(RacingEventType::triggerEnterExFunc, *this, other, 0);
}

}  // namespace city
