#pragma once

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/scene/Ref.h"
#include "engine/scene/SwitchableComponent.h"

namespace engine {
class BoxCollider;
class Collider;
class RigidBody;
class SceneObject;
}  // namespace engine

namespace city {

class TrackMgr;

// Every object of a race: the player's car, the rival, traffic, obstacles,
// pickups and the finish line, told apart by carType. All of its logic runs
// in the fixed physics steps and in the contact and trigger hooks.
class CarMgr final : public engine::SwitchableComponent {
public:
    enum CarType { kPlayer = 0, kRival = 1, kTraffic = 2, kObstacle = 3, kPickup = 4, kFinish = 6 };

    engine::Ref<engine::Object> uiPanel;
    int baseId = 0;
    glm::vec3 initPos{0.0f};
    int carType = kTraffic;
    float maxSpeed = 500.0f;
    float currentSpeed = 0.0f;
    float accelerationTime = 0.01f;
    float maxHp = 100.0f;
    float currentHp = 100.0f;
    float mass = 100.0f;
    float harm = 0.0f;
    int direction = 0;
    float approachSpeed = 0.0f;
    float approachDis = 0.0f;
    float distance = 0.0f;
    bool isInvincible = false;
    bool isExpedite = false;
    bool isFire = false;
    float currentSpeedX = 0.0f;

    // Once; a second call does nothing.
    void ConfigCar(int baseId, int carType, glm::vec3 initPos, float maxSpeed,
                   float accelerationTime, float maxHp, float mass, float harm, int direction,
                   float approachSpeed, int approachDis);
    bool hasConfig() const { return hasConfig_; }
    void SetViewInitPos();

    void HandelSpeed();
    void HandelMoveLR();
    void HandelMoveUD();
    void HandleApproach();
    void HandleAI();
    void HandleFire();

    const glm::vec3& offsetPos() const { return offsetPos_; }
    void SetOffsetPos(glm::vec3 offset) { offsetPos_ += offset; }
    void MovePosition(glm::vec3 offset);
    void SetSpeed(float speed);
    float ConvertSpeed(float speed) const;
    // The built-in conversion from km/h to world units per second.
    static float formulaSpeed(float speed);

    void HandleCollisionSpeed(const engine::Contact& collision, CarMgr& other);
    void HandleCollisionHp(const engine::Contact& collision, CarMgr& other);

    // Cars of the race overlapping the box from `pos` up to `height` ahead and
    // `width` wide, in hierarchy order, with the nearest (lowest bottom edge).
    std::vector<CarMgr*> GetFrontCar(glm::vec3 pos, float width, float height,
                                     CarMgr*& nearestCarMgr);

    // Shows the template at `effectUrl` on the car; `action` sees it first.
    void PlayEffect(const std::string& effectUrl, float playTime,
                    std::function<void(engine::SceneObject*)> action);

    // Raise the hook events while the track's switches are on.
    void FixedUpdateExFunc();
    void CollisionEnterExFunc(const engine::Contact& collision);
    void TriggerEnterExFunc(engine::Collider* other);

    engine::RigidBody* rigidBody() const;
    engine::BoxCollider* collisionBox() const;

    void start() override;
    void fixedUpdate() override;
    void onCollisionEnter(const engine::Contact& collision) override;
    void onTriggerEnter(const engine::ColliderRef& other) override;
    unsigned frameHooks() const override { return kFixedUpdate; }

    struct Box {
        glm::vec2 centre;  // world centre of the collision box
        glm::vec2 half;    // world half size
    };

    // A car of the race as the front search sees it, taken once per search.
    struct Seen {
        CarMgr* car;
        Box box;
        float y;  // the car's own position
    };

private:
    std::vector<Seen> searchable() const;
    std::vector<CarMgr*> searchFront(const std::vector<Seen>& race, glm::vec3 pos, float width,
                                     float height, const Seen*& nearest) const;
    glm::vec3 position() const;
    // The step's pieces on a track and a position already read.
    void moveUD(const TrackMgr& track, const glm::vec3& at);
    void approach(const TrackMgr& track, const glm::vec3& here);
    void move(const TrackMgr* track, const glm::vec3& at, glm::vec3 offset);
    void ai(const TrackMgr& track);
    float dt() const;
    void moveBody();
    bool shielded() const { return isExpedite || isInvincible; }
    void damageUnderFire(TrackMgr& track, const std::vector<CarMgr*>& burned);
    bool laneOpen(const std::vector<Seen>& race, const TrackMgr& track, glm::vec3 probe,
                  float width, const Seen& front, bool left) const;

    glm::vec2 lastPos_{0.0f};
    glm::vec2 currentPos_{0.0f};
    bool hasConfig_ = false;
    glm::vec3 offsetPos_{0.0f};
    mutable engine::Ref<engine::RigidBody> rigidBody_;
    mutable engine::Ref<engine::BoxCollider> collisionBox_;
};

}  // namespace city
