#pragma once

#include <optional>
#include <string>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/lua/Value.h"
#include "script/MyLuaBehaviour.h"

namespace engine {
class Component;
}
namespace engine::gesture {
class GestureRecogniser;
}

namespace city {

// The one path by which map, gesture, sea, racing and game-centre events
// reach scripts: native components call an operation, which calls the
// function of the bound script object named by the matching field. A scene
// may store other names in the fields. Every operation does nothing without
// a bound object, an interpreter or such a function.
class LuaTouchDispatcher : public MyLuaBehaviour {
public:
    static constexpr const char* kMapRootPath = "/mapMgr";

    std::string EventNameForTouch = "OnTouch";
    std::string EventNameMoveEnd = "OnMoveEnd";
    std::string EventGetGameCenterId = "GameCenterIdBack";
    std::string EventNameMoveBegin = "OnMoveBegin";
    std::string EventNameScaleChanged = "OnScaleChanged";
    std::string EventNameTouchUI = "OnTouchUI";
    std::string EventNameOnClickDepartmentArea = "OnClickDepartmentArea";
    std::string EventNameOnSetMapFinished = "OnSetMapFinished";
    std::string EventNameOnSeaNpc = "OnSeaNpc";
    std::string EventNameStopNpc = "StopNpc";
    std::string EventNameOnMove = "OnMove";

    // The dispatcher on the map root object, kept once found; null (and
    // looked for again next time) while there is none. A destroyed
    // dispatcher is not kept.
    static LuaTouchDispatcher* GetTouchDispacher();
    // The kept dispatcher, without a lookup.
    static LuaTouchDispatcher* luaTouch();

    void dispatcherTouch(const glm::vec3& pos);
    void dispaterMoveBegin(const glm::vec3& pos);
    void dispaterOnMove(const glm::vec3& pos);
    void dispatcherMoveEnd(const glm::vec3& pos);
    void dispaterScaleChanged();
    void DispaterTouchBegin(const glm::vec3& pos);
    void DispaterTouchEnd(const glm::vec3& pos);
    // Passed on only for a tap gesture.
    void dispaterTouchUI(const glm::vec3& pos, const engine::gesture::GestureRecogniser* gesture);
    void dispaterOnClickDepartmentArea(int daId);
    void dispaterOnSetMapFinished(int mapIndex, int mapType);
    void dispaterOnSeaNpc(const std::string& npcId, bool hasOpen);
    void dispaterStopNpc(const std::string& npcId);
    void dospaterGameCenterId(const std::string& uId);
    // The script's results; empty without the function.
    std::vector<engine::lua::Value> ConvertRacingSpeed(float speed);
    void DispaterRacingEvent(int eventTypeIndex, engine::Component* carMgr,
                             const engine::lua::Value& param1, const engine::lua::Value& param2);
    // The same for native code: bound objects, records and numbers as they are.
    template <class P1, class P2>
    void dispatchRacingEvent(int eventTypeIndex, engine::Component* carMgr, const P1& param1,
                             const P2& param2) {
        CallLuaMethod("DispaterRacingEvent", eventTypeIndex, carMgr, param1, param2);
    }
};

}  // namespace city
