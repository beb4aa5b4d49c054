#pragma once

#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {
class BoxCollider;
class ObjectTemplate;
class SceneObject;
}  // namespace engine

namespace city {

class CameraForRacing;
class CarMgr;

// The road of a race and its rule book: a ring of segments scrolling down at
// the speed the player's car sets, the cars made from templates, the tuning
// values and script switches every car reads, and the road's wall boxes.
// Its object sits on the race root beside the "Player" and "Npc" containers.
class TrackMgr : public engine::SwitchableComponent {
public:
    static constexpr const char* kPlayerContainer = "Player";
    static constexpr const char* kNpcContainer = "Npc";

    // The live track; null when none (one being destroyed counts as none).
    static TrackMgr* inst();

    std::vector<engine::Ref<engine::SceneObject>> tracks;
    float trackWidth = 1024.0f;
    float trackHeight = 1024.0f;
    engine::Ref<engine::BoxCollider> leftTrackBC;
    engine::Ref<engine::BoxCollider> rightTrackBC;
    engine::Ref<CameraForRacing> cameraForRacing;
    engine::Ref<CarMgr> player;
    engine::Ref<CarMgr> otherPlayer;
    float moveLRRate = 1.0f;
    float expediteCarY = 4.0f;
    float expediteDownSpeed = 2.0f;
    float fireWidth = 1.0f;
    float fireHeight = 8.0f;
    float fireHarm = 500.0f;
    bool hasStart = false;
    float speed = 0.0f;
    float screenViewHeight = 0.0f;
    float colliderSpeedParam = 0.0f;
    float collisionOffset = 0.3f;
    float limitY = 3.0f;
    float AISpeed = 2.0f;
    float AIDis = 10.0f;
    float fireDis = 5.0f;
    float outfitSpeedX = 3.0f;
    float outfitSpeedY = 10.0f;
    bool updateReturn = false;
    bool fixedUpdateReturn = false;
    bool collisionEnterReturn = false;
    bool triggerEnterReturn = false;
    bool HandleAIReturn = false;
    bool fixedUpdateExFunc = false;
    bool collisionEnterExFunc = false;
    bool triggerEnterExFunc = false;

    void LoadTrack(const std::string& trackUrl);
    void LoadCar(int baseId, const std::string& carUrl, int carType, glm::vec3 initPos,
                 float maxSpeed, float accelerationTime, float maxHp, float mass, float harm,
                 int direction, float approachSpeed, int approachDis);
    void ClearAllCar();
    void ResetPos();

    // Visible world height: the road's width fills the screen's width.
    float viewHeightFor(int screenWidth, int screenHeight) const;
    // One segment's height in world units.
    float segmentHeight() const { return trackHeight / 100.0f; }
    // The object the track, "Player" and "Npc" hang under.
    engine::SceneObject* raceRoot() const;

    void awake() override;
    void start() override;
    void fixedUpdate() override;
    unsigned frameHooks() const override { return kFixedUpdate; }

private:
    void layOutSegments();
    void loopSegments();
    void placeSegment(size_t index, const engine::ObjectTemplate& segment);
    void findWalls(engine::SceneObject& segment);
    void placeCar(const engine::ObjectTemplate& car, int baseId, int carType, glm::vec3 initPos,
                  float maxSpeed, float accelerationTime, float maxHp, float mass, float harm,
                  int direction, float approachSpeed, int approachDis);
};

}  // namespace city
