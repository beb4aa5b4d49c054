#pragma once

#include <glm/vec3.hpp>
#include <string>
#include <vector>

#include "engine/scene/SwitchableComponent.h"
#include "traffic/LegWalk.h"

namespace city {

// Moves an NPC along its route at a constant speed, shows the look (child
// named by direction code) that matches each leg, fades in on the first leg
// and out on the last, hides at the end and starts over after CD minutes.
class NpcController : public engine::SwitchableComponent {
public:
    std::vector<glm::vec3> MovePointList;
    bool MoveEnd = true;
    glm::vec3 CurrPoint{0.0f};
    glm::vec3 NextPoint{0.0f};
    int Index = 0;
    float Speed = 1.0f;
    std::string CurrDirection;
    float CountTime = 0.0f;
    int CountMinute = 0;
    int CD = 1;

    // A route of fewer than two points is ignored; a speed or point that is
    // not finite is refused (std::invalid_argument).
    void NpcMoveStart(const std::vector<glm::vec3>& movePoints, float speed, int cd);
    void ChangeDirection(const glm::vec3& currDirection, const glm::vec3& nextDirection);

    // One frame of `seconds` (update() passes the frame time).
    void step(float seconds);
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void arrive();
    void waitAtEnd(float seconds);
    void showLook(engine::SceneObject& look);

    LegWalk walk_;
};

}  // namespace city
