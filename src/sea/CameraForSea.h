#pragma once

#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/SwitchableComponent.h"
#include "sea/SeaCell.h"
#include "sea/SeaMapObj.h"

namespace engine {
class Camera;
class Placement;
class PolygonCollider;
}  // namespace engine

namespace engine::gesture {
class GestureRecogniser;
class TapRecogniser;
}  // namespace engine::gesture

namespace city {

// The sea rig's camera controller: a tap on an NPC marker is reported to
// scripts, a tap elsewhere sends the ship along the searched path at
// movementSpeed, turning at each step and halting at stop positions, and the
// camera follows the ship inside the map.
class CameraForSea : public engine::SwitchableComponent {
public:
    static constexpr int kMaxTapTouches = 10;
    // Closer than this to its target, the ship has arrived there.
    static constexpr float kArrivalDistance = 0.01f;
    static constexpr float kCameraDistance = 10.0f;
    // Floats hold whole numbers exactly up to here; cells lie within it.
    static constexpr float kMaxCellCoordinate = 16777216.0f;

    engine::Ref<SeaMapObj> seaMapObj;
    float movementSpeed = 4.0f;
    bool showMark = false;
    engine::Ref<engine::SceneObject> walls;
    // Destination first, the ship's starting cell last.
    std::vector<SeaCell> movePathList;
    glm::vec2 _targetPosition{0.0f};
    SeaCell startPos{0};
    SeaCell endPos{0};

    CameraForSea();
    ~CameraForSea() override;

    // Re-anchors the ship where it is now.
    void SetShipDir();
    // The nearest whole number, a half going to the lower one; throws
    // std::out_of_range for a value that is not finite or beyond
    // kMaxCellCoordinate.
    static int getintPos(float value);
    static bool isCellCoordinate(float value);
    void CreateObstacle();
    static bool isObstacle(int i, int j, const engine::PolygonCollider& polygon);
    void dispaterOnSeaNpc(const std::string& npcId, bool hasOpen);
    // The camera's centre for a ship position, inside the map's closed limits.
    glm::vec2 followCentre(glm::vec2 ship) const;
    // A tap at a world point: a marker's report, or a voyage to its cell.
    void tapAt(glm::vec2 world);

    engine::gesture::TapRecogniser* tapGesture() const { return tap_.get(); }
    engine::Placement* cameraTransform() const { return cameraTransform_; }
    // The camera it drives: the one on its object, else the main camera.
    engine::Camera* camera() const;

    void onEnable() override;
    void onDisable() override;
    void start() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    engine::SceneObject* ship() const;
    void onTap(engine::gesture::GestureRecogniser& gesture);
    bool tapMarker(glm::vec2 world);
    void planVoyage(const SeaCell& target);
    void sail(engine::SceneObject& ship);
    void follow(const engine::SceneObject& ship);
    void nextWaypoint(const engine::SceneObject& ship);
    void scanPolygons(SeaMapObj& sea, const std::vector<engine::PolygonCollider*>& polygons);
    void scanBoxes(SeaMapObj& sea);

    std::shared_ptr<engine::gesture::TapRecogniser> tap_;
    engine::Placement* cameraTransform_ = nullptr;
};

}  // namespace city
