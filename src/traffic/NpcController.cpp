/*
 * Runs an NPC through its route leg by leg. While a leg lasts, step() only moves the placement;
 * once the walk reports arrival, endOfLeg() either sets up the next leg or hides the children and
 * counts the wait before the route begins again. Index links these steps: it picks the next point
 * and also tells showLook() which fade to use, so it matters whether it changes before or after
 * ChangeDirection() is called.
 */
#include "traffic/NpcController.h"

#include <cmath>
#include <memory_resource>
#include <stdexcept>
#include <string>

#include "engine/scene/Placement.h"
#include "engine/scene/Runtime.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/TypeRegistry.h"
#include "traffic/NpcRoute.h"
#include "traffic/TrafficAssets.h"

namespace city {
namespace {

constexpr const char* kFadeType = "FadeInAndFadeOut";
constexpr const char* kCarLightTag = "CarLight";

// The fade component belongs to the UI layer; it is reached by its
// registered name and fields so that looks work with or without it.
void setFadeFlag(engine::Component* fade, const char* flag, bool value) {
    if (!fade || !fade->typeInfo()) return;
    const engine::FieldInfo* field = fade->typeInfo()->findField(flag);
    if (field && field->set) field->set(*fade, engine::Value(value));
}

// The match is case-sensitive and may lie anywhere in the name: "lamp_night" counts, "Night" does
// not.
bool isEffectName(const std::string& name) {
    return name.find("uieffect") != std::string::npos || name.find("night") != std::string::npos;
}

// Every descendant active now, the object itself included, depth first.
template <class F>
void forActive(engine::SceneObject& object, F&& f) {
    if (!object.isActiveInScene()) return;
    f(object);
    for (const auto& child : object.children())
        forActive(*child, f);
}

// Never destroyed, so that a controller freed while the program exits
// still has its pool.
std::pmr::memory_resource& controllerPool() {
    // A union does not destroy its members by itself, so with this empty destructor the pool
    // outlives the static's own destruction.
    union Immortal {
        Immortal() : pool() {}
        ~Immortal() {}
        std::pmr::synchronized_pool_resource pool;
    };
    static Immortal immortal;
    return immortal.pool;
}

}  // namespace

// The class is aligned to 64 bytes, more than plain new promises, so a new expression passes the
// alignment and lands here.
void* NpcController::operator new(std::size_t size, std::align_val_t alignment) {
    return controllerPool().allocate(size, static_cast<std::size_t>(alignment));
}

// The pool needs the same size and alignment that were given at allocation, which is why the sized
// form is declared.
void NpcController::operator delete(void* controller, std::size_t size,
                                    std::align_val_t alignment) {
    controllerPool().deallocate(controller, size, static_cast<std::size_t>(alignment));
}

void NpcController::NpcMoveStart(const std::vector<glm::vec3>& movePoints, float speed, int cd) {
    // A route through infinity or at no speed at all would leave the NPC nowhere.
    if (!std::isfinite(speed)) throw std::invalid_argument("NpcMoveStart: the speed is not finite");
    for (const glm::vec3& point : movePoints)
        if (!std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z))
            throw std::invalid_argument("NpcMoveStart: a route point is not finite");
    if (movePoints.size() < 2) return;
    // Index is not reset here, so a new route starts at the leg the controller has reached. With
    // Index 1 and two points, 2 >= 2 and the route is refused. All checks come before the first
    // field is written, so a refused route leaves the current one in place.
    if (Index < 0 || static_cast<size_t>(Index) + 1 >= movePoints.size())
        throw std::out_of_range("NpcMoveStart: the route has no leg from point " +
                                std::to_string(Index));
    MovePointList = movePoints;
    CurrPoint = MovePointList[Index];
    NextPoint = MovePointList[Index + 1];
    Speed = speed;
    ChangeDirection(CurrPoint, NextPoint);
    CD = cd;
    MoveEnd = false;
}

// Every child whose name differs from the direction code is switched off, whatever it is. A leg
// along one axis keeps the previous code and so the same look.
void NpcController::ChangeDirection(const glm::vec3& curr, const glm::vec3& next) {
    CurrDirection = NpcRoute::directionCode(curr, next, CurrDirection);
    for (const auto& child : sceneObject().children()) {
        if (child->name() != CurrDirection)
            child->setActive(false);
        else
            showLook(*child);
    }
}

void NpcController::showLook(engine::SceneObject& look) {
    engine::Component* fade = look.getComponent(kFadeType);
    // Both flags are cleared first, so a look shown again does not carry on with the fade of an
    // earlier leg.
    setFadeFlag(fade, "IsFadeIn", false);
    setFadeFlag(fade, "IsFadeOut", false);
    // On the first leg the look starts transparent and the fade component is told to bring it in;
    // on later legs it is opaque at once.
    if (Index == 0) {
        TrafficAssets::setAlpha(look, 0.0f);
        setFadeFlag(fade, "IsFadeIn", true);
    } else {
        TrafficAssets::setAlpha(look, 1.0f);
        forActive(sceneObject(), [](engine::SceneObject& object) {
            if (object.hasTag(kCarLightTag)) TrafficAssets::setAlpha(object, 1.0f);
            if (isEffectName(object.name())) object.setActive(true);
        });
        // This holds when the point after Index is the route's last: with four points, at Index 2.
        if (static_cast<int>(MovePointList.size()) == Index + 2)
            setFadeFlag(fade, "IsFadeOut", true);
    }
    look.setActive(true);
}

void NpcController::update() {
    step(static_cast<float>(engine::Runtime::current().frameTime().delta()));
}

void NpcController::endOfLeg(float seconds) {
    // With three points, Index 0 and 1 go on to arrive() and Index 2 waits. The size is cast to
    // int so that the arithmetic stays signed.
    if (Index + 1 <= static_cast<int>(MovePointList.size()) - 1)
        arrive();
    else
        waitAtEnd(seconds);
}

void NpcController::arrive() {
    // The point after Index is read before Index moves on, so the leg from
    // the second point starts as a leg of length zero.
    CurrPoint = NextPoint;
    // With three points the legs therefore run from 0 to 1, 1 to 1 and 1 to 2. ChangeDirection()
    // below still sees the old Index, and showLook() chooses the fade by it.
    NextPoint = MovePointList[Index + 1];
    ChangeDirection(CurrPoint, NextPoint);
    Index += 1;
    MoveEnd = false;
}

// Called on every frame of the wait, since MoveEnd stays true until the route restarts.
void NpcController::waitAtEnd(float seconds) {
    for (const auto& child : sceneObject().children())
        if (child->isActive()) child->setActive(false);
    CountTime += seconds;
    if (CountTime >= 60.0f) {
        CountMinute += 1;
        // The rest is carried over rather than dropped: 60.5 seconds become one minute and 0.5
        // seconds.
        CountTime -= 60.0f;
    }
    // With CD 2 and ordinary frame times the walk restarts after about 120 seconds of waiting;
    // with CD 0 it restarts on the first waiting frame.
    if (CountMinute != CD) return;
    // Index goes back to 0 before ChangeDirection() runs, so that the look fades in again.
    Index = 0;
    if (MovePointList.size() < 2) return;
    // The walk notices this write through the placement's version and measures the leg again from
    // the first point.
    placement().setPosition(MovePointList[0]);
    CurrPoint = MovePointList[0];
    NextPoint = MovePointList[1];
    ChangeDirection(CurrPoint, NextPoint);
    CountMinute = 0;
    MoveEnd = false;
}

}  // namespace city
