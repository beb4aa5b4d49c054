/*
 * Turns native touch, map and racing events into method calls on the bound script object.
 * Operations hand their arguments to the base class's CallLuaMethod, which looks the method up on
 * each call, so a name field changed at run time counts from the next event. GetTouchDispacher
 * searches the map root and stores what it finds in one shared handle, which luaTouch reads.
 */
#include "script/LuaTouchDispatcher.h"

#include "engine/gesture/GestureRecogniser.h"
#include "engine/lua/ValueTypes.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

namespace city {
namespace {

// A handle, so a destroyed map root never leaves a dangling dispatcher.
engine::Ref<LuaTouchDispatcher>& keptDispatcher() {
    static engine::Ref<LuaTouchDispatcher> dispatcher;
    return dispatcher;
}

}  // namespace

LuaTouchDispatcher* LuaTouchDispatcher::GetTouchDispacher() {
    if (LuaTouchDispatcher* kept = keptDispatcher().get()) return kept;
    engine::SceneObject* root = engine::SceneObject::find(kMapRootPath);
    if (!root) return nullptr;
    LuaTouchDispatcher* found = root->findComponent<LuaTouchDispatcher>(true);
    if (found) keptDispatcher() = engine::Ref<LuaTouchDispatcher>(found);
    return found;
}

// Null until GetTouchDispacher has succeeded once, and null again after that dispatcher is
// destroyed; only GetTouchDispacher can fill the handle anew.
LuaTouchDispatcher* LuaTouchDispatcher::luaTouch() {
    return keptDispatcher().get();
}

void LuaTouchDispatcher::dispatcherTouch(const glm::vec3& pos) {
    CallLuaMethod(EventNameForTouch, pos);
}

void LuaTouchDispatcher::dispaterMoveBegin(const glm::vec3& pos) {
    CallLuaMethod(EventNameMoveBegin, pos);
}

void LuaTouchDispatcher::dispaterOnMove(const glm::vec3& pos) {
    CallLuaMethod(EventNameOnMove, pos);
}

void LuaTouchDispatcher::dispatcherMoveEnd(const glm::vec3& pos) {
    CallLuaMethod(EventNameMoveEnd, pos);
}

void LuaTouchDispatcher::dispaterScaleChanged() {
    CallLuaMethod(EventNameScaleChanged);
}

// The script name is fixed here, as it is for touch end and the two racing calls, so a scene
// cannot rename it through a field.
void LuaTouchDispatcher::DispaterTouchBegin(const glm::vec3& pos) {
    CallLuaMethod("OnTouchBegin", pos);
}

void LuaTouchDispatcher::DispaterTouchEnd(const glm::vec3& pos) {
    CallLuaMethod("OnTouchEnd", pos);
}

void LuaTouchDispatcher::dispaterTouchUI(const glm::vec3& pos,
                                         const engine::gesture::GestureRecogniser* gesture) {
    // A null gesture counts as no tap and is dropped as well.
    if (!gesture || gesture->kind() != engine::gesture::GestureKind::Tap) return;
    CallLuaMethod(EventNameTouchUI, pos);
}

void LuaTouchDispatcher::dispaterOnClickDepartmentArea(int daId) {
    CallLuaMethod(EventNameOnClickDepartmentArea, daId);
}

void LuaTouchDispatcher::dispaterOnSetMapFinished(int mapIndex, int mapType) {
    CallLuaMethod(EventNameOnSetMapFinished, mapIndex, mapType);
}

void LuaTouchDispatcher::dispaterOnSeaNpc(const std::string& npcId, bool hasOpen) {
    CallLuaMethod(EventNameOnSeaNpc, npcId, hasOpen);
}

void LuaTouchDispatcher::dispaterStopNpc(const std::string& npcId) {
    CallLuaMethod(EventNameStopNpc, npcId);
}

void LuaTouchDispatcher::dospaterGameCenterId(const std::string& uId) {
    CallLuaMethod(EventGetGameCenterId, uId);
}

// A missing function and one that returns nothing both give an empty vector, so callers must check
// the size before they read a result.
std::vector<engine::lua::Value> LuaTouchDispatcher::ConvertRacingSpeed(float speed) {
    auto results = CallLuaMethod("ConvertRacingSpeed", speed);
    return results ? std::move(*results) : std::vector<engine::lua::Value>{};
}

// The form for parameters that are already script values. It reaches the same script function as
// dispatchRacingEvent, so that function has to accept what either form passes.
void LuaTouchDispatcher::DispaterRacingEvent(int eventTypeIndex, engine::Component* carMgr,
                                             const engine::lua::Value& param1,
                                             const engine::lua::Value& param2) {
    CallLuaMethod("DispaterRacingEvent", eventTypeIndex, carMgr, param1, param2);
}

}  // namespace city
