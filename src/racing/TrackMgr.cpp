/*
 * Runs the scrolling road and creates the cars on it. Awake claims the single live slot that
 * inst() answers from, start measures the view and stacks the segments, and each fixed step moves
 * the whole track down and lifts segments that have left the bottom back to the top. LoadTrack and
 * LoadCar request templates from the resource manager and finish in callbacks, which place the
 * segments, find the walls and configure the cars. Cars hang under sibling containers of the
 * track, so scrolling does not carry them along.
 */
#include "racing/TrackMgr.h"

#include <cmath>

#include "core/startup/Services.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/ObjectTemplate.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "map/MapMgr.h"
#include "racing/CameraForRacing.h"
#include "racing/CarMgr.h"
#include "resources/ResourceManager.h"

namespace city {
namespace {

engine::Ref<TrackMgr>& liveTrack() {
    static engine::Ref<TrackMgr> track;
    return track;
}

ResourceManager* resources() {
    return Services::get<ResourceManager>();
}

// A track whose object, or an object above it, is on its way out counts as
// gone: the map manager detaches the old field before the new one wakes.
bool goingAway(const engine::SceneObject& object) {
    for (const engine::SceneObject* o = &object; o; o = o->parent())
        if (o->isMarkedForDestroy()) return true;
    return false;
}

}  // namespace

TrackMgr* TrackMgr::inst() {
    TrackMgr* track = liveTrack().get();
    // A track marked for destruction still fills the slot but is answered as null, which lets
    // awake of the next track take its place.
    return track && !goingAway(track->sceneObject()) ? track : nullptr;
}

float TrackMgr::viewHeightFor(int screenWidth, int screenHeight) const {
    if (screenWidth <= 0) return 0.0f;
    // Art has 100 pixels to a unit, so a width of 1024 is 10.24 units; on a 1080 by 1920 screen
    // that gives a height of about 18.2. The casts keep the screen ratio from being an integer
    // division.
    return trackWidth / 100.0f * static_cast<float>(screenHeight) / static_cast<float>(screenWidth);
}

engine::SceneObject* TrackMgr::raceRoot() const {
    return sceneObject().parent();
}

void TrackMgr::awake() {
    // The first live track keeps the slot; a second one waking beside it does not replace it.
    if (!inst()) liveTrack() = engine::Ref<TrackMgr>(this);
}

void TrackMgr::start() {
    const engine::Display& screen = engine::Runtime::current().display();
    screenViewHeight = viewHeightFor(screen.width(), screen.height());
    layOutSegments();
}

void TrackMgr::fixedUpdate() {
    const float dt = static_cast<float>(engine::Runtime::current().frameTime().fixedStep());
    // A speed that is not a number would carry the road and everything on it
    // out of the world; the road waits for a usable one.
    if (!std::isfinite(speed)) return;
    placement().moveBy({0.0f, -speed * dt, 0.0f}, engine::Placement::Space::World);
    // Runs after the move, so a segment is judged by where this step has put it.
    loopSegments();
}

void TrackMgr::layOutSegments() {
    const float h = segmentHeight();
    for (size_t i = 0; i < tracks.size(); ++i) {
        // Positions are segment centres, so the first segment's bottom edge lies at the track's
        // origin. With a height of 10.24 the centres are 5.12, 15.36 and 25.6.
        if (engine::SceneObject* holder = tracks[i].get())
            holder->placement().setLocalPosition(
                {0.0f, 0.5f * h + static_cast<float>(i) * h, 0.0f});
    }
}

void TrackMgr::loopSegments() {
    const float h = segmentHeight();
    const float ring = h * static_cast<float>(tracks.size());
    for (const auto& ref : tracks) {
        engine::SceneObject* holder = ref.get();
        // At a centre of -1.5 h the segment's top edge is a full segment height below the world
        // origin. Lifting it by the whole ring puts it above the others: with three segments of
        // 10.24, one at -15.4 moves to 15.32.
        if (!holder || holder->placement().position().y >= -1.5f * h) continue;
        engine::Placement& p = holder->placement();
        p.setLocalPosition(p.localPosition() + glm::vec3(0.0f, ring, 0.0f));
    }
}

void TrackMgr::LoadTrack(const std::string& trackUrl) {
    ResourceManager* loader = resources();
    if (!loader) return;
    engine::Ref<TrackMgr> self(this);
    for (size_t i = 0; i < tracks.size(); ++i) {
        // The callback holds a Ref and tests it, because the track may be gone when the template
        // arrives. The index is copied, so each load fills its own holder.
        loader->LoadPrefab(trackUrl, [self, i](engine::Ref<engine::Object> asset) {
            auto* segment = dynamic_cast<engine::ObjectTemplate*>(asset.get());
            if (self && segment) self->placeSegment(i, *segment);
        });
    }
}

void TrackMgr::placeSegment(size_t index, const engine::ObjectTemplate& segment) {
    // Checked at arrival, since `tracks` is public and may have changed after the request.
    if (index >= tracks.size() || !tracks[index]) return;
    engine::SceneObject* instance = segment.instantiate(&tracks[index]->placement());
    if (!instance) return;
    instance->placement().setLocalPosition(glm::vec3(0.0f));
    // One segment's walls serve the whole road: the rival's steering reads only their sideways
    // offset and width, which scrolling does not change.
    if (index + 1 == tracks.size()) findWalls(*instance);
}

void TrackMgr::findWalls(engine::SceneObject& segment) {
    auto boxes = segment.getComponents<engine::BoxCollider>();
    // Anything but exactly two boxes leaves the walls as they were and does not switch the camera.
    if (boxes.size() != 2) return;
    const bool firstIsLeft = boxes[0]->offset().x < 0.0f;
    leftTrackBC = engine::Ref<engine::BoxCollider>(firstIsLeft ? boxes[0] : boxes[1]);
    rightTrackBC = engine::Ref<engine::BoxCollider>(firstIsLeft ? boxes[1] : boxes[0]);
    MapMgr* map = MapMgr::inst();
    if (!map) return;
    // The map manager switches to the racing rig first and only then is the camera fitted. The
    // walls are already set, so they are available even without a map manager.
    cameraForRacing =
        engine::Ref<CameraForRacing>(dynamic_cast<CameraForRacing*>(map->SetRacingMapCamera()));
    if (cameraForRacing) cameraForRacing->SetRacingCamera();
}

void TrackMgr::LoadCar(int baseId, const std::string& carUrl, int carType, glm::vec3 initPos,
                       float maxSpeed, float accelerationTime, float maxHp, float mass, float harm,
                       int direction, float approachSpeed, int approachDis) {
    ResourceManager* loader = resources();
    if (!loader) return;
    engine::Ref<TrackMgr> self(this);
    // Every setting is captured by copy, because the callback may run after LoadCar has returned.
    loader->LoadPrefab(carUrl, [=](engine::Ref<engine::Object> asset) {
        auto* car = dynamic_cast<engine::ObjectTemplate*>(asset.get());
        if (self && car)
            self->placeCar(*car, baseId, carType, initPos, maxSpeed, accelerationTime, maxHp, mass,
                           harm, direction, approachSpeed, approachDis);
    });
}

void TrackMgr::placeCar(const engine::ObjectTemplate& car, int baseId, int carType,
                        glm::vec3 initPos, float maxSpeed, float accelerationTime, float maxHp,
                        float mass, float harm, int direction, float approachSpeed,
                        int approachDis) {
    engine::SceneObject* instance = car.instantiate();
    if (!instance) return;
    const bool driver = carType == CarMgr::kPlayer || carType == CarMgr::kRival;
    engine::SceneObject* root = raceRoot();
    engine::Placement* container =
        root ? root->placement().find(driver ? kPlayerContainer : kNpcContainer) : nullptr;
    // Without its container the car has no place in the race, so the new instance is removed at
    // once.
    if (!container) {
        engine::destroyNow(*instance);
        return;
    }
    instance->setParent(&container->sceneObject(), false);
    auto* carMgr = instance->getComponent<CarMgr>();
    if (!carMgr) return;
    // The track's references are filled before ConfigCar, so they are in place while the car sets
    // itself up.
    if (carType == CarMgr::kRival) otherPlayer = engine::Ref<CarMgr>(carMgr);
    if (carType == CarMgr::kPlayer) player = engine::Ref<CarMgr>(carMgr);
    carMgr->ConfigCar(baseId, carType, initPos, maxSpeed, accelerationTime, maxHp, mass, harm,
                      direction, approachSpeed, approachDis);
}

// Starts at the race root rather than the track, because the cars hang under the containers beside
// it.
void TrackMgr::ClearAllCar() {
    engine::SceneObject* root = raceRoot();
    if (!root) return;
    for (CarMgr* car : root->getComponentsInChildren<CarMgr>())
        engine::destroy(car->sceneObject());
}

// Both steps are needed: loopSegments has changed the segments' local positions, so moving only
// the track would leave the road out of place.
void TrackMgr::ResetPos() {
    placement().setPosition(glm::vec3(0.0f));
    layOutSegments();
}

}  // namespace city
