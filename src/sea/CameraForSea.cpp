/*
 * Turns taps into voyages for the ship and keeps the camera over it. A finished tap goes from
 * onTap to tapAt, which offers it to the NPC markers and otherwise has planVoyage search the grid
 * and fill movePathList. After that, update sails towards _targetPosition, moves the camera, and
 * on arrival lets nextWaypoint take the next cell from the list. The voyage steps use seaMapObj
 * unchecked, because their callers first get a non-null ship(), which proves it set.
 */
#include "sea/CameraForSea.h"

#include <cmath>
#include <stdexcept>

#include <glm/geometric.hpp>

#include "engine/gesture/GestureHub.h"
#include "engine/gesture/TapRecogniser.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PolygonCollider.h"
#include "engine/render/Camera.h"
#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "script/LuaTouchDispatcher.h"
#include "sea/SeaNpcObj.h"

namespace city {

using engine::gesture::GestureRecogniser;
using engine::gesture::GestureState;

namespace {

// Samples run from -0.4 to 0.4 around the cell centre on both axes, 9 by 9 points, so they stay
// inside the cell's own square of half width 0.5.
constexpr int kScanSteps = 4;
constexpr float kScanStep = 0.1f;

glm::vec2 planar(const engine::SceneObject& object) {
    return glm::vec2(object.placement().position());
}

bool onGrid(glm::vec2 point) {
    return CameraForSea::isCellCoordinate(point.x) && CameraForSea::isCellCoordinate(point.y);
}

}  // namespace

CameraForSea::CameraForSea() = default;
CameraForSea::~CameraForSea() = default;

engine::Camera* CameraForSea::camera() const {
    if (auto* own = sceneObject().getComponent<engine::Camera>()) return own;
    return engine::Camera::main();
}

engine::SceneObject* CameraForSea::ship() const {
    return seaMapObj ? seaMapObj->player.get() : nullptr;
}

bool CameraForSea::isCellCoordinate(float value) {
    return std::isfinite(value) && std::fabs(value) <= kMaxCellCoordinate;
}

int CameraForSea::getintPos(float value) {
    if (!isCellCoordinate(value))
        throw std::out_of_range("getintPos needs a finite value within +-16777216");
    const float low = std::floor(value);
    // For 2.5, low is 2 and 2.5 < 2.5 is false, so the result is 2; 2.6 gives 3 and -2.5 gives -3.
    return static_cast<int>(low + 0.5f < value ? std::ceil(value) : low);
}

void CameraForSea::SetShipDir() {
    engine::SceneObject* player = ship();
    if (!player) return;
    _targetPosition = planar(*player);
    // The target is already set, so the ship holds its place even off the grid. The check guards
    // the casts, which are undefined for floats outside int; they drop the fraction, so 2.7 gives
    // 2.
    if (!onGrid(_targetPosition)) return;
    startPos = SeaCell{static_cast<int>(_targetPosition.x), static_cast<int>(_targetPosition.y)};
}

bool CameraForSea::isObstacle(int i, int j, const engine::PolygonCollider& polygon) {
    for (int a = -kScanSteps; a <= kScanSteps; ++a)
        for (int b = -kScanSteps; b <= kScanSteps; ++b)
            if (polygon.colliderAt({static_cast<float>(i) + kScanStep * static_cast<float>(a),
                                    static_cast<float>(j) + kScanStep * static_cast<float>(b)}))
                return true;
    return false;
}

void CameraForSea::CreateObstacle() {
    if (!walls || !seaMapObj) return;
    SeaMapObj& sea = *seaMapObj;
    // AddObstacle appends without looking for duplicates, so the old cells must go first.
    sea.CleareObstacle();
    const auto polygons = walls->getComponentsInChildren<engine::PolygonCollider>(true);
    scanPolygons(sea, polygons);
    for (engine::PolygonCollider* polygon : polygons)
        polygon->setEnabled(false);
    scanBoxes(sea);
}

void CameraForSea::scanPolygons(SeaMapObj& sea,
                                const std::vector<engine::PolygonCollider*>& polygons) {
    if (polygons.empty()) return;
    for (int i = -sea.mapWidth(); i <= sea.mapWidth(); ++i)
        for (int j = -sea.mapHeight(); j <= sea.mapHeight(); ++j)
            for (const engine::PolygonCollider* polygon : polygons)
                if (isObstacle(i, j, *polygon)) {
                    sea.AddObstacle(i, j);
                    break;
                }
}

// Cells are tried from low x, then low y, so a box over x 1..3 and y 0..2 marks (1, 0). A second
// box in the same place is still enabled and marks (1, 1).
void CameraForSea::scanBoxes(SeaMapObj& sea) {
    const auto boxes = walls->getComponentsInChildren<engine::BoxCollider>(true);
    if (boxes.empty()) return;
    for (int i = -sea.mapWidth(); i <= sea.mapWidth(); ++i)
        for (int j = -sea.mapHeight(); j <= sea.mapHeight(); ++j)
            for (engine::BoxCollider* box : boxes)
                // A box marks one cell only: it is switched off at its first.
                if (box->colliderAt({static_cast<float>(i), static_cast<float>(j)})) {
                    sea.AddObstacle(i, j);
                    box->setEnabled(false);
                    break;
                }
}

void CameraForSea::dispaterOnSeaNpc(const std::string& npcId, bool hasOpen) {
    if (LuaTouchDispatcher* dispatcher = LuaTouchDispatcher::GetTouchDispacher())
        dispatcher->dispaterOnSeaNpc(npcId, hasOpen);
}

void CameraForSea::onEnable() {
    tap_ = std::make_shared<engine::gesture::TapRecogniser>();
    tap_->setTouchLimits(1, kMaxTapTouches);
    engine::Ref<CameraForSea> self(this);
    tap_->setUpdateHandler([self](GestureRecogniser& gesture) {
        // An update that finds the Ref empty is dropped.
        if (self) self->onTap(gesture);
    });
    if (auto* hub = engine::gesture::GestureHub::currentOrNull()) hub->add(tap_);
}

void CameraForSea::onDisable() {
    if (auto* hub = engine::gesture::GestureHub::currentOrNull())
        if (tap_) hub->remove(*tap_);
}

void CameraForSea::start() {
    cameraTransform_ = &placement();
    // Without this the target would still be its default (0, 0), and the first update would start
    // sailing the ship there.
    SetShipDir();
    if (seaMapObj && showMark) CreateObstacle();
}

void CameraForSea::onTap(GestureRecogniser& gesture) {
    if (gesture.state() != GestureState::Ended) return;
    engine::Camera* cam = camera();
    if (!cam) return;
    tapAt(glm::vec2(cam->screenToWorld(glm::vec3(gesture.focus(), 0.0f))));
}

void CameraForSea::tapAt(glm::vec2 world) {
    if (!ship()) return;
    if (tapMarker(world)) return;
    // So far out no grid reaches: unreachable, the ship keeps its course.
    if (!onGrid(world) || !onGrid(planar(*ship()))) return;
    // getintPos throws off the grid, so both points are checked before this call; planVoyage
    // rounds the ship's own position too.
    planVoyage(SeaCell{getintPos(world.x), getintPos(world.y)});
}

bool CameraForSea::tapMarker(glm::vec2 world) {
    if (!seaMapObj->npc) return false;
    for (const auto& child : seaMapObj->npc->children()) {
        auto* marker = child->getComponent<SeaNpcObj>();
        if (marker && marker->CheckPos(world.x, world.y)) {
            dispaterOnSeaNpc(marker->GetNpcId(), marker->hasOpne());
            return true;
        }
    }
    return false;
}

void CameraForSea::planVoyage(const SeaCell& target) {
    SeaMapObj& sea = *seaMapObj;
    const glm::vec2 at = planar(*ship());
    // AStarSearchPath throws if the tables still hold its start cell, so they are emptied before
    // the search.
    sea.ClearSearchPath();
    startPos = SeaCell{getintPos(at.x), getintPos(at.y)};
    endPos = target;
    // On failure the old movePathList and _targetPosition stay, so a voyage under way goes on,
    // though startPos and endPos already hold the new cells.
    if (!sea.AStarSearchPath(startPos, endPos)) return;
    movePathList.clear();
    // Every reached cell leads back to the start, at most once per cell.
    SeaCell cell = endPos;
    for (size_t guard = sea.hadSearch().size(); cell != startPos && guard > 0; --guard) {
        movePathList.push_back(cell);
        cell = sea.GetPathData(cell);
    }
    movePathList.push_back(startPos);
    // With the target at the ship's own position, the next update counts as an arrival, and
    // nextWaypoint picks the first leg from the end of the list.
    _targetPosition = at;
}

void CameraForSea::update() {
    engine::SceneObject* player = ship();
    if (!player) return;
    sail(*player);
    follow(*player);
    if (glm::distance(planar(*player), _targetPosition) < kArrivalDistance) nextWaypoint(*player);
}

void CameraForSea::sail(engine::SceneObject& player) {
    const float step =
        static_cast<float>(engine::Runtime::current().frameTime().delta()) * movementSpeed;
    glm::vec2 at = planar(player);
    const glm::vec2 towards = _targetPosition - at;
    const float distance = glm::length(towards);
    // At speed 4 and a frame delta of 0.05 the step is 0.2; a target no further than that is taken
    // exactly, which prevents overshooting. The zero test avoids a division by zero should the
    // step be negative.
    at = distance <= step || distance == 0.0f ? _targetPosition : at + towards * (step / distance);
    player.placement().setPosition(glm::vec3(at, 0.0f));
}

glm::vec2 CameraForSea::followCentre(glm::vec2 ship) const {
    engine::Camera* cam = camera();
    if (!cam || !seaMapObj) return ship;
    const float h = cam->orthographicSize();
    // With mapWidth 20, size 5 and aspect 1.6, w is 8 and x is held within -12..12, so a ship at
    // 15 gives a centre of 12.
    const float w = h * cam->aspect();
    const auto width = static_cast<float>(seaMapObj->mapWidth());
    const auto height = static_cast<float>(seaMapObj->mapHeight());
    glm::vec2 centre = ship;
    // The upper limit is applied last, so it wins when the view is larger than the map.
    if (centre.x < -width + w) centre.x = -width + w;
    if (centre.x > width - w) centre.x = width - w;
    if (centre.y < -height + h) centre.y = -height + h;
    if (centre.y > height - h) centre.y = height - h;
    return centre;
}

void CameraForSea::follow(const engine::SceneObject& player) {
    engine::Camera* cam = camera();
    if (!cam) return;
    const glm::vec3 at = player.placement().position();
    cam->placement().setPosition(glm::vec3(followCentre(glm::vec2(at)), at.z - kCameraDistance));
}

void CameraForSea::nextWaypoint(const engine::SceneObject& player) {
    const glm::vec2 at = planar(player);
    if (!onGrid(at)) {
        movePathList.clear();
        return;
    }
    const SeaCell cell{getintPos(at.x), getintPos(at.y)};
    // The next cell is one index lower than the ship's. At the destination next becomes -1 and the
    // voyage ends; a ship on no listed cell keeps 0 and heads straight for the destination.
    int next = 0;
    for (int i = static_cast<int>(movePathList.size()) - 1; i >= 0; --i)
        if (movePathList[static_cast<size_t>(i)] == cell) {
            next = i - 1;
            break;
        }
    if (next < 0 || next >= static_cast<int>(movePathList.size())) {
        movePathList.clear();
        return;
    }
    const SeaCell target = movePathList[static_cast<size_t>(next)];
    _targetPosition = glm::vec2(target);
    // CheckPos is asked about the ship's present cell, not the target. A hit empties the list,
    // which leaves the target set above as the last leg.
    if (seaMapObj->CheckPos(cell.x, cell.y, true))
        movePathList.clear();
    else
        seaMapObj->SetShipDir(cell.x, cell.y, target.x, target.y);
}

}  // namespace city
