#pragma once

#include <cstddef>
#include <glm/vec3.hpp>
#include <new>
#include <string>
#include <vector>

#include "engine/scene/SwitchableComponent.h"
#include "traffic/LegWalk.h"

namespace city {

// Moves an NPC along its route at a constant speed, shows the look (child
// named by direction code) that matches each leg, fades in on the first leg
// and out on the last, hides at the end and starts over after CD minutes.
class NpcController : public engine::SwitchableComponent {
    // A frame reads the line from here and the walk's line right after it
    // (one pair of lines that the memory fetches together), nothing else.
    alignas(64) engine::Placement* at_ = nullptr;  // placement(), beside the fields

public:
    bool MoveEnd = true;
    int Index = 0;
    float Speed = 1.0f;
    glm::vec3 NextPoint{0.0f};
    std::vector<glm::vec3> MovePointList;

private:
    LegWalk walk_;

public:
    glm::vec3 CurrPoint{0.0f};
    std::string CurrDirection;
    float CountTime = 0.0f;
    int CountMinute = 0;
    int CD = 1;

    // A route of fewer than two points is ignored; a speed or point that is
    // not finite is refused (std::invalid_argument).
    void NpcMoveStart(const std::vector<glm::vec3>& movePoints, float speed, int cd);
    void ChangeDirection(const glm::vec3& currDirection, const glm::vec3& nextDirection);

    // One frame of `seconds` (update() passes the frame time).
    void step(float seconds) {
        if (MovePointList.empty() || Index < 0) return;
        if (!MoveEnd) {
            if (!at_) at_ = &placement();
            if (walk_.step(*at_, NextPoint, seconds * Speed)) return;
            MoveEnd = true;
        }
        endOfLeg(seconds);
    }
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

    // A crowd's controllers are stepped one after another: made side by side
    // from one pool, the memory streams the next one in while this one steps.
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void* controller, std::size_t size, std::align_val_t alignment);

private:
    void endOfLeg(float seconds);
    void arrive();
    void waitAtEnd(float seconds);
    void showLook(engine::SceneObject& look);
};

}  // namespace city
